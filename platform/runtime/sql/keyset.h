// How a scroll cursor moves without holding its rows: by the key of its
// current row. A scroll cursor's statement ends in ORDER BY columns that
// together identify a row (the pump key rspf_prft_ctr, rspf_pumpnum); the
// cursor remembers those columns' values of the row it stands on, and each
// move runs the statement again for the one row that follows (or precedes,
// or is) that key in the statement's order:
//
//   select rs_pump.* from rs_pump, inv_header where ... order by rspf_prft_ctr, rspf_pumpnum
//
//   SELECT * FROM (select rs_pump.* from rs_pump, inv_header where ...) dunmaris_scroll
//   WHERE (rspf_prft_ctr, rspf_pumpnum) > (?, ?)
//   ORDER BY rspf_prft_ctr, rspf_pumpnum LIMIT 1
//
// A key compared as one row value lets both engines start at the key in the
// index of those columns, so a move costs the same at any row of any size of
// table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt::sql {

struct Keyset {
  // In the suite's dialect, each giving at most one row. The statement's own
  // placeholders come first in each, then (but for `first`) one for each
  // key column, in the ORDER BY's order.
  std::string first;   // the first row of the result
  std::string after;   // the row after the key
  std::string before;  // the row before the key
  std::string at;      // the row of the key itself
  // Where the key's columns are in the result (0-based), in the ORDER BY's order.
  std::vector<int> key_columns;
};

// The keyset statements of `sql`, whose result has columns `columns` (their
// names as the database gives them). `lowest` gives, for each column, an
// SQL literal at or below its every value, or "" (Backend::lowest_value);
// when every key column has one, `first` starts from them as from a key.
// nullopt, with the reason in `why`, when the statement does not end in an
// ORDER BY of result columns (by name, qualified or not, or by position),
// each named once, all ASC or all DESC.
std::optional<Keyset> keyset_statements(std::string_view sql,
                                        const std::vector<std::string>& columns,
                                        const std::vector<std::string>& lowest, std::string& why);

}  // namespace rt::sql
