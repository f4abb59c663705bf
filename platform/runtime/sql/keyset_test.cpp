// The statements of a scroll cursor's moves, as built from its statement and
// its result's columns, and the statements a scroll cursor cannot move over.
#include "sql/keyset.h"

#include <gtest/gtest.h>

namespace rt::sql {
namespace {

using Columns = std::vector<std::string>;

TEST(Keyset, MovesAroundTheKeyOfTheOrderBy) {
  struct Case {
    const char* sql;
    Columns columns;
    Columns lowest;  // as the backend gives them
    const char* first;
    const char* after;
    const char* before;
    const char* at;
    std::vector<int> key;
  } const cases[] = {
      // The pump query: the subquery keeps the statement as written, matches
      // and placeholders included, before the moves' own placeholders.
      {"select rs_pump.* from rs_pump, inv_header where rs_pump.rspf_prodlnk = "
       "inv_header.ivh_link and rs_pump.rspf_class matches ? order by rspf_prft_ctr, rspf_pumpnum",
       {"rspf_prft_ctr", "rspf_pumpnum", "rspf_pumpseq"},
       {},
       "SELECT * FROM (select rs_pump.* from rs_pump, inv_header where rs_pump.rspf_prodlnk = "
       "inv_header.ivh_link and rs_pump.rspf_class matches ? ) dunmaris_scroll ORDER BY "
       "rspf_prft_ctr, rspf_pumpnum LIMIT 1",
       "SELECT * FROM (select rs_pump.* from rs_pump, inv_header where rs_pump.rspf_prodlnk = "
       "inv_header.ivh_link and rs_pump.rspf_class matches ? ) dunmaris_scroll WHERE "
       "(rspf_prft_ctr, rspf_pumpnum) > (?, ?) ORDER BY rspf_prft_ctr, rspf_pumpnum LIMIT 1",
       "SELECT * FROM (select rs_pump.* from rs_pump, inv_header where rs_pump.rspf_prodlnk = "
       "inv_header.ivh_link and rs_pump.rspf_class matches ? ) dunmaris_scroll WHERE "
       "(rspf_prft_ctr, rspf_pumpnum) < (?, ?) ORDER BY rspf_prft_ctr DESC, rspf_pumpnum DESC "
       "LIMIT 1",
       "SELECT * FROM (select rs_pump.* from rs_pump, inv_header where rs_pump.rspf_prodlnk = "
       "inv_header.ivh_link and rs_pump.rspf_class matches ? ) dunmaris_scroll WHERE "
       "rspf_prft_ctr = ? AND rspf_pumpnum = ? ORDER BY rspf_prft_ctr, rspf_pumpnum LIMIT 1",
       {0, 1}},
      // Qualified names, a position, DESC, any case, the closing ORDER BY only.
      {"SELECT a, (SELECT MAX(x) FROM u ORDER BY x) m, b FROM t ORDER BY T.B DESC, 1 desc",
       {"a", "m", "b"},
       {"''", "", "-1e999"},  // an order that runs down starts as it stands
       "SELECT * FROM (SELECT a, (SELECT MAX(x) FROM u ORDER BY x) m, b FROM t ) dunmaris_scroll "
       "ORDER BY b DESC, a DESC LIMIT 1",
       "SELECT * FROM (SELECT a, (SELECT MAX(x) FROM u ORDER BY x) m, b FROM t ) dunmaris_scroll "
       "WHERE (b, a) < (?, ?) ORDER BY b DESC, a DESC LIMIT 1",
       "SELECT * FROM (SELECT a, (SELECT MAX(x) FROM u ORDER BY x) m, b FROM t ) dunmaris_scroll "
       "WHERE (b, a) > (?, ?) ORDER BY b, a LIMIT 1",
       "SELECT * FROM (SELECT a, (SELECT MAX(x) FROM u ORDER BY x) m, b FROM t ) dunmaris_scroll "
       "WHERE b = ? AND a = ? ORDER BY b DESC, a DESC LIMIT 1",
       {2, 0}},
      // Where the backend names the lowest values, the first row is read from
      // them as from a key; a key column without one leaves the read as it is.
      {"select k, c, d from t order by k, c",
       {"k", "c", "d"},
       {"-1e999", "''", ""},
       "SELECT * FROM (select k, c, d from t ) dunmaris_scroll WHERE (k, c) >= (-1e999, '') "
       "ORDER BY k, c LIMIT 1",
       "SELECT * FROM (select k, c, d from t ) dunmaris_scroll WHERE (k, c) > (?, ?) ORDER BY k, "
       "c LIMIT 1",
       "SELECT * FROM (select k, c, d from t ) dunmaris_scroll WHERE (k, c) < (?, ?) ORDER BY k "
       "DESC, c DESC LIMIT 1",
       "SELECT * FROM (select k, c, d from t ) dunmaris_scroll WHERE k = ? AND c = ? ORDER BY k, "
       "c LIMIT 1",
       {0, 1}},
      {"select k, d from t order by k, d",
       {"k", "d"},
       {"-1e999", ""},
       "SELECT * FROM (select k, d from t ) dunmaris_scroll ORDER BY k, d LIMIT 1",
       "SELECT * FROM (select k, d from t ) dunmaris_scroll WHERE (k, d) > (?, ?) ORDER BY k, d "
       "LIMIT 1",
       "SELECT * FROM (select k, d from t ) dunmaris_scroll WHERE (k, d) < (?, ?) ORDER BY k "
       "DESC, d DESC LIMIT 1",
       "SELECT * FROM (select k, d from t ) dunmaris_scroll WHERE k = ? AND d = ? ORDER BY k, d "
       "LIMIT 1",
       {0, 1}},
      // A column name the engine gives in capitals is quoted.
      {"select Num from t order by num;",
       {"Num"},
       {},
       "SELECT * FROM (select Num from t ) dunmaris_scroll ORDER BY \"Num\" LIMIT 1",
       "SELECT * FROM (select Num from t ) dunmaris_scroll WHERE (\"Num\") > (?) ORDER BY \"Num\" "
       "LIMIT 1",
       "SELECT * FROM (select Num from t ) dunmaris_scroll WHERE (\"Num\") < (?) ORDER BY \"Num\" "
       "DESC LIMIT 1",
       "SELECT * FROM (select Num from t ) dunmaris_scroll WHERE \"Num\" = ? ORDER BY \"Num\" "
       "LIMIT 1",
       {0}},
  };
  for (const Case& c : cases) {
    std::string why;
    auto k = keyset_statements(c.sql, c.columns, c.lowest, why);
    ASSERT_TRUE(k) << c.sql << ": " << why;
    EXPECT_EQ(k->first, c.first);
    EXPECT_EQ(k->after, c.after);
    EXPECT_EQ(k->before, c.before);
    EXPECT_EQ(k->at, c.at);
    EXPECT_EQ(k->key_columns, c.key);
  }
}

TEST(Keyset, StatementsWithoutAnOrderOfColumnsAreRefused) {
  const std::pair<const char*, const char*> cases[] = {
      {"select a from t", "must end in an ORDER BY"},
      {"select a from t where b in (select c from u order by c)", "must end in an ORDER BY"},
      {"select a from t order by upper(a)", "upper is none"},
      {"select a from t order by z", "z is none"},
      {"select a from t order by 2", "2 is none"},
      {"select a from t order by a, t.a", "names t.a twice"},
      {"select a, b from t order by a, b desc", "runs one way"},
      {"select a from t order by a limit 5", "limit ends it"},
      {"select t.a, u.a from t, u order by a", "two columns named a"},
  };
  for (const auto& [sql, why] : cases) {
    std::string got;
    Columns columns = std::string(sql).find("u.a") != std::string::npos    ? Columns{"a", "a"}
                      : std::string(sql).find("a, b") != std::string::npos ? Columns{"a", "b"}
                                                                           : Columns{"a"};
    EXPECT_FALSE(keyset_statements(sql, columns, {}, got)) << sql;
    EXPECT_NE(got.find(why), std::string::npos) << sql << ": " << got;
  }
}

}  // namespace
}  // namespace rt::sql
