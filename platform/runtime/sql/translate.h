// Translation of the suite's SQL dialect into what a backend reads.
//
// The programs write the suite's dialect of SQL: `?` placeholders, `x matches ?` and
// `x matches 'A*'` with the patterns "*" (any text), "?" (one character) and
// "[...]" (a class, "[^...]" negated, "a-z" ranges), "\" escaping the next
// character; `rs_pump.*`; `GROUP BY 1 HAVING ...`; `order by 1`; inserts
// without a column list. Matching ignores trailing blanks on both sides, as
// CHAR values do.
//
// A select may end in FOR UPDATE, to lock the rows it reads for the write
// transaction it runs in (sql.h); on SQLite, where the transaction holds the
// whole database, it is dropped.
//
// The translator tokenises (so that text inside quotes is never rewritten)
// and produces the backend's text plus, for each placeholder, what the
// backend must do with its value.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt::sql {

enum class Dialect { SQLite, Postgres };

enum class ParamRole {
  Value,    // bound as it is
  Pattern,  // a matches pattern: the backend converts it (PostgreSQL: to a regular expression)
};

struct Translated {
  std::string text;               // for the backend
  std::vector<ParamRole> params;  // one per placeholder, in order
  std::string original;           // as the program wrote it
};

Translated translate(std::string_view sql, Dialect dialect);

}  // namespace rt::sql
