// The dialect translation and URL masking: tables of
// statements as the programs write them and what each backend receives.
#include "sql/translate.h"

#include <gtest/gtest.h>

#include "sql/backend.h"

namespace rt::sql {
namespace {

constexpr auto V = ParamRole::Value;
constexpr auto P = ParamRole::Pattern;
constexpr auto Lite = Dialect::SQLite;
constexpr auto Pg = Dialect::Postgres;

struct TranslateCase {
  const char* sql;
  Dialect dialect;
  const char* expected;
  std::vector<ParamRole> params;
};

const char* const kBlendCheck =
    "SELECT fm_mv_bal.fmmb_dv_prodlnk,   COUNT(*)  FROM fm_mv_bal,inv_bilmat WHERE "
    "fm_mv_bal.fmmb_bl_prodlnk=inv_bilmat.bm_used_prodlnk AND "
    "fm_mv_bal.fmmb_dv_prodlnk=inv_bilmat.bm_prodlnk  AND fm_mv_bal.fmmb_dv_nbr=?  GROUP BY 1 "
    "HAVING COUNT(*) > 1";
const char* const kCompany =
    "SELECT co_company_name.*,   sys_zip.city,   sys_zip.state  FROM co_company_name,sys_zip "
    "WHERE co_company_name.con_zip_code=sys_zip.zip_code";
const char* const kBlendDesc =
    "SELECT ivh_desc  FROM inv_header,rs_pump WHERE inv_header.ivh_link=rs_pump.rspf_prodlnk AND "
    "rs_pump.rspf_pumpnum=?  AND rs_pump.rspf_prft_ctr=? ";

TEST(Translate, Statements) {
  const TranslateCase cases[] = {
      // SQLite reads the programs' statements as they stand, spacing and all.
      {kBlendCheck, Lite, kBlendCheck, {V}},
      {kCompany, Lite, kCompany, {}},
      {kBlendDesc, Lite, kBlendDesc, {V, V}},
      {"select a,\n  b from t where d between ? and ?\n order by 1",
       Lite,
       "select a,\n  b from t where d between ? and ?\n order by 1",
       {V, V}},
      {"insert into rs_pump values (?,?,?)", Lite, "insert into rs_pump values (?,?,?)", {V, V, V}},
      // matches, on SQLite: the function the backend registers.
      {"select sys_prft_ctr.prft_ctr, sys_prft_ctr.prft_name from sys_prft_ctr where "
       "sys_prft_ctr.prft_name matches ? order by 1",
       Lite,
       "select sys_prft_ctr.prft_ctr, sys_prft_ctr.prft_name from sys_prft_ctr where "
       "dunmaris_matches(sys_prft_ctr.prft_name, ?) order by 1",
       {P}},
      {"select rs_pump.* from rs_pump, inv_header where rs_pump.rspf_prodlnk = "
       "inv_header.ivh_link and rs_pump.rspf_class MATCHES 'A*' order by rspf_prft_ctr, "
       "rspf_pumpnum",
       Lite,
       "select rs_pump.* from rs_pump, inv_header where rs_pump.rspf_prodlnk = "
       "inv_header.ivh_link and dunmaris_matches(rs_pump.rspf_class, 'A*') order by "
       "rspf_prft_ctr, rspf_pumpnum",
       {}},
      {"select * from t where a = ? and b not matches ? and c = ?",
       Lite,
       "select * from t where a = ? and NOT dunmaris_matches(b, ?) and c = ?",
       {V, P, V}},
      {"select * from t where ? matches b",
       Lite,
       "select * from t where dunmaris_matches(?, b)",
       {V}},
      // Text inside quotes and comments is never rewritten or counted.
      {"select 'x matches ?' from t where a matches 'it''s *'",
       Lite,
       "select 'x matches ?' from t where dunmaris_matches(a, 'it''s *')",
       {}},
      {"select a -- b matches ?\n from t", Lite, "select a -- b matches ?\n from t", {}},
      {"select matches from t where matches = ?",
       Lite,
       "select matches from t where matches = ?",
       {V}},
      // A closing FOR UPDATE is dropped; a column named "update" is not.
      {"select * from t where a = ? for update", Lite, "select * from t where a = ? ", {V}},
      {"SELECT * FROM t FOR UPDATE ;", Lite, "SELECT * FROM t  ;", {}},
      {"select for, update from t", Lite, "select for, update from t", {}},
      {"select * from t where a = 'for update'",
       Lite,
       "select * from t where a = 'for update'",
       {}},

      // PostgreSQL: numbered placeholders, matches as a regular expression.
      {kBlendCheck,
       Pg,
       "SELECT fm_mv_bal.fmmb_dv_prodlnk,   COUNT(*)  FROM fm_mv_bal,inv_bilmat WHERE "
       "fm_mv_bal.fmmb_bl_prodlnk=inv_bilmat.bm_used_prodlnk AND "
       "fm_mv_bal.fmmb_dv_prodlnk=inv_bilmat.bm_prodlnk  AND fm_mv_bal.fmmb_dv_nbr=$1  GROUP BY "
       "1 HAVING COUNT(*) > 1",
       {V}},
      {kBlendDesc,
       Pg,
       "SELECT ivh_desc  FROM inv_header,rs_pump WHERE inv_header.ivh_link=rs_pump.rspf_prodlnk "
       "AND rs_pump.rspf_pumpnum=$1  AND rs_pump.rspf_prft_ctr=$2 ",
       {V, V}},
      {"select distinct tu_use_g, tu_description from tx_use_g where tu_description matches ? "
       "order by 1",
       Pg,
       "select distinct tu_use_g, tu_description from tx_use_g where rtrim(tu_description) ~ $1 "
       "order by 1",
       {P}},
      {"select * from t where a=? and b matches 'A?[0-9]*' and c=?",
       Pg,
       "select * from t where a=$1 and rtrim(b) ~ '^A.[0-9].*$' and c=$2",
       {V, V}},
      {"select * from t where b not matches 'it''s' and c matches ?",
       Pg,
       "select * from t where rtrim(b) !~ '^it''s$' and rtrim(c) ~ $1",
       {P}},
      {"select '?', \"?\" from t where a = ?", Pg, "select '?', \"?\" from t where a = $1", {V}},
      {"select * from t where a = ? for update",
       Pg,
       "select * from t where a = $1 for update",
       {V}},
      // A pattern from another column has no place on PostgreSQL: left for the server to refuse.
      {"select * from t where a matches b", Pg, "select * from t where a matches b", {}},
  };
  for (const auto& c : cases) {
    Translated t = translate(c.sql, c.dialect);
    EXPECT_EQ(t.text, c.expected) << c.sql;
    EXPECT_EQ(t.params, c.params) << c.sql;
    EXPECT_EQ(t.original, c.sql);
  }
}

TEST(Translate, UpdateOfEveryColumnNumbersAllPlaceholders) {
  std::string sql = "UPDATE rs_pump SET ";
  for (int i = 1; i <= 29; ++i)
    sql.append("c").append(std::to_string(i)).append("=?").append(i < 29 ? ", " : "");
  sql += " WHERE rspf_prft_ctr=? AND rspf_pumpnum=?";
  Translated t = translate(sql, Pg);
  EXPECT_EQ(t.params.size(), 31u);
  EXPECT_NE(t.text.find("c29=$29 WHERE rspf_prft_ctr=$30 AND rspf_pumpnum=$31"), std::string::npos)
      << t.text;
  EXPECT_EQ(translate(sql, Lite).text, sql);
}

TEST(MaskUrl, PasswordsNeverShow) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://clerk:s3cret@db.example/dunmaris",
       "postgresql://clerk:***@db.example/dunmaris"},
      {"postgres://clerk:p@ss@db/dunmaris", "postgres://clerk:***@db/dunmaris"},
      {"postgresql://clerk@db/dunmaris", "postgresql://clerk@db/dunmaris"},
      {"postgresql://db/dunmaris?user=clerk&password=s3cret&sslmode=require",
       "postgresql://db/dunmaris?user=clerk&password=***&sslmode=require"},
      {"host=db password=s3cret dbname=dunmaris", "host=db password=*** dbname=dunmaris"},
      {"sqlite:/var/lib/dunmaris.db", "sqlite:/var/lib/dunmaris.db"},
  };
  for (const auto& [url, masked] : cases) EXPECT_EQ(mask_url(url), masked);
}

// Servers that cannot be reached, and URIs libpq cannot read (some of whose
// messages quote the URI whole): the message says where, with the password
// masked, and never shows the password in any spelling.
TEST(OpenBackend, FailuresShowNoPassword) {
  struct Case {
    const char* url;
    const char* where;  // the start of the message
  };
  const Case cases[] = {
      {"postgresql://clerk:s3cret@127.0.0.1:1/dunmaris",
       "postgresql://clerk:***@127.0.0.1:1/dunmaris: "},
      {"postgresql://clerk:s3cr%65t@127.0.0.1:1/dunmaris",
       "postgresql://clerk:***@127.0.0.1:1/dunmaris: "},
      {"postgres://127.0.0.1:1/dunmaris?user=clerk&password=s3cret",
       "postgres://127.0.0.1:1/dunmaris?user=clerk&password=***: "},
      {"postgresql://clerk:s3cret@127.0.0.1:1/dunmaris?nosuchoption=1",
       "postgresql://clerk:***@127.0.0.1:1/dunmaris?nosuchoption=1: "},
      {"postgresql://clerk:s3cret@[::1/dunmaris", "postgresql://clerk:***@[::1/dunmaris: "},
      {"odbc://clerk:s3cret@localhost/dunmaris", "unsupported database URL: "},
  };
  for (const Case& c : cases) {
    Status s = 0;
    std::string message;
    auto b = open_backend(c.url, "dunmaris", false, s, message);
    EXPECT_EQ(b, nullptr) << c.url;
    EXPECT_EQ(s, err::kConnect) << c.url;
    EXPECT_EQ(message.rfind(c.where, 0), 0u) << message;
    EXPECT_GT(message.size(), std::string_view(c.where).size()) << "the reason follows";
    for (const char* secret : {"s3cret", "s3cr%65t"})
      EXPECT_EQ(message.find(secret), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace rt::sql
