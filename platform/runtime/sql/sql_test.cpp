// The SQL layer on a temporary SQLite file: binding and reading the suite's
// types, `matches`, CHAR blanks, single-row selects, cursors, scroll cursors,
// the statement cache, error codes and messages, the standard error check,
// and a second user of the same file.
#include "sql/sql.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <thread>

#include "sql/backend.h"

namespace rt {
namespace {

const char* const kSchema = R"(
CREATE TABLE pump (
  pc SMALLINT NOT NULL,
  num SMALLINT NOT NULL,
  cls CHAR(5),
  descr CHAR(30),
  PRIMARY KEY (pc, num)
);
CREATE TABLE amounts (
  id INTEGER,
  gal DECIMAL(13,2),
  price DECIMAL(8,4),
  big DECIMAL(14,2),
  whole DECIMAL(18,0)
);
CREATE TABLE delivery (invoice INTEGER, day DATE);
)";

Numeric num(const char* text) {
  return Numeric(*Number::parse(text));
}

class Sql : public testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/rt_sql_testXXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    path_ = dir_ + "/dunmaris.db";
    setenv("DATABASE_URL", path_.c_str(), 1);
    ASSERT_EQ(try_connect("dunmaris", {.create = true}), 0) << sqlca.sqlerrm;
    ASSERT_EQ(backend().exec_script(kSchema), 0) << backend().last_message();
  }
  void TearDown() override {
    disconnect();
    unsetenv("DATABASE_URL");
    std::filesystem::remove_all(dir_);
    status = 0;
    sqlca = {};
  }

  void add_pump(int pc, int n, const char* cls, const char* descr) {
    SmallInt p = pc, k = n;
    Char<5> c;
    Char<30> d;
    if (cls) c = cls;
    if (descr) d = descr;
    ASSERT_EQ(try_execute("INSERT INTO pump VALUES (?, ?, ?, ?)", args(p, k, c, d)), 0)
        << sqlca.sqlerrm;
  }

  // Pump numbers of the rows a statement gives, in order.
  std::vector<int> nums(std::string_view sql, const Params& params = {}) {
    Cursor c;
    c.declare(sql);
    SmallInt n;
    std::vector<int> out;
    for (auto row : c.each(params, into(n))) out.push_back(n.get());
    return out;
  }

  // A connection of its own to the same file, as another user would have.
  std::unique_ptr<sql::Backend> other_user() {
    Status s = 0;
    std::string message;
    auto b = sql::open_sqlite(path_, false, s, message);
    EXPECT_EQ(s, 0) << message;
    return b;
  }
  static Status run(sql::Backend& b, const char* text) {
    std::unique_ptr<sql::BackendStatement> st;
    Status s = b.prepare(sql::translate(text, b.dialect()), st);
    long rows = 0;
    return s < 0 ? s : st->execute({}, rows);
  }

  std::string dir_, path_;
};

// --- connecting ---------------------------------------------------------------

TEST_F(Sql, MissingDatabaseIsAClearError) {
  disconnect();
  std::string missing = dir_ + "/nosuch.db";
  setenv("DATABASE_URL", missing.c_str(), 1);
  EXPECT_EQ(try_connect("dunmaris"), err::kConnect);
  EXPECT_EQ(status, err::kConnect);
  EXPECT_EQ(sqlca.sqlerrm, "database not found: " + missing);
  EXPECT_FALSE(std::filesystem::exists(missing)) << "opening must not create the file";

  unsetenv("DATABASE_URL");  // the default: <name>.db in the current directory
  EXPECT_EQ(try_connect("nosuch_db_name"), err::kConnect);
  EXPECT_EQ(sqlca.sqlerrm, "database not found: nosuch_db_name.db");

  setenv("DATABASE_URL", missing.c_str(), 1);
  FaultTrap trap;
  int line = __LINE__ + 2;
  try {
    connect("dunmaris");
    FAIL() << "connect went on without a database";
  } catch (const FaultException& e) {
    EXPECT_EQ(e.fault.module, "sql_test");
    EXPECT_EQ(e.fault.line, line);
    EXPECT_EQ(e.fault.code, err::kConnect);
    EXPECT_EQ(e.fault.message, "database not found: " + missing);
  }
}

TEST_F(Sql, UrlForms) {
  for (std::string url : {"sqlite:" + path_, "sqlite://" + path_, path_}) {
    setenv("DATABASE_URL", url.c_str(), 1);
    ASSERT_EQ(try_connect("dunmaris"), 0) << url << ": " << sqlca.sqlerrm;
    EXPECT_EQ(connection_description(), "sqlite:" + path_);
    EXPECT_TRUE(backend().table_exists("pump"));
    EXPECT_FALSE(backend().table_exists("rs_pump"));
  }
}

TEST_F(Sql, FileThatIsNoDatabaseFailsAtConnect) {
  disconnect();
  std::string junk = dir_ + "/junk.db";
  FILE* f = fopen(junk.c_str(), "w");
  fputs("this is a delivery ticket, not a database\n", f);
  fclose(f);
  setenv("DATABASE_URL", junk.c_str(), 1);
  EXPECT_EQ(try_connect("dunmaris"), err::kConnect);
  EXPECT_NE(sqlca.sqlerrm.find("not a database"), std::string::npos) << sqlca.sqlerrm;
}

// --- values in and out -------------------------------------------------------

TEST_F(Sql, NullPlaceholders) {
  add_pump(1, 1, nullptr, "no class");
  add_pump(1, 2, "REG", "regular");
  Char<5> cls = "X";
  Char<30> d = "keep";
  ASSERT_EQ(select_one("SELECT cls, descr FROM pump WHERE num = 1", {}, into(cls, d)), 0);
  EXPECT_TRUE(cls.is_null());
  EXPECT_EQ(d.clipped(), "no class");
  // NULL compares with nothing, not even with a NULL column.
  Char<5> none;
  EXPECT_TRUE(nums("SELECT num FROM pump WHERE cls = ?", args(none)).empty());
  EXPECT_EQ(nums("SELECT num FROM pump WHERE cls IS NULL"), std::vector<int>{1});
}

TEST_F(Sql, CharComparesIgnoringTrailingBlanks) {
  add_pump(1, 1, "AB", "bound");
  // A row another tool wrote with its padding kept.
  ASSERT_EQ(backend().exec_script("INSERT INTO pump VALUES (1, 2, 'AB   ', 'padded  ')"), 0);
  ASSERT_EQ(backend().exec_script("INSERT INTO pump VALUES (1, 3, 'ABC', 'other')"), 0);
  Char<5> wide = "AB";
  Char<2> narrow = "AB";
  Char<10> prod = "AB";
  EXPECT_EQ(nums("SELECT num FROM pump WHERE cls = ? ORDER BY num", args(wide)),
            (std::vector<int>{1, 2}));
  EXPECT_EQ(nums("SELECT num FROM pump WHERE cls = ? ORDER BY num", args(narrow)),
            (std::vector<int>{1, 2}));
  EXPECT_EQ(nums("SELECT num FROM pump WHERE cls IN (?, ?) ORDER BY num", args(prod, prod)),
            (std::vector<int>{1, 2}));
  EXPECT_EQ(nums("SELECT num FROM pump WHERE descr = 'padded' ORDER BY num"), std::vector<int>{2});
  Integer n;
  ASSERT_EQ(select_one("SELECT COUNT(DISTINCT cls) FROM pump", {}, into(n)), 0);
  EXPECT_EQ(n.get(), 2);
  // What a program stored carries no padding.
  Char<10> raw;
  ASSERT_EQ(select_one("SELECT cls || '|' FROM pump WHERE num = 1", {}, into(raw)), 0);
  EXPECT_EQ(raw.clipped(), "AB|");
}

TEST_F(Sql, DecimalRoundTrips) {
  struct Row {
    Integer id;
    Decimal<13, 2> gal;
    Decimal<8, 4> price;
    Decimal<14, 2> big;
    Decimal<18, 0> whole;
    RT_FIELDS(id, gal, price, big, whole)
  };
  struct Case {
    const char *gal, *price, *big, *whole;
  };
  const Case cases[] = {
      {"1234.56", "3.4590", "999999999999.99", "123456789012345678"},
      {"0.10", "0.0001", "123456789012.34", "-999999999999999999"},
      {"-0.05", "9999.9999", "-999999999999.99", "0"},
      {"99999999999.99", "-1.2345", "0.01", "1"},
      {"7.00", "2.0000", "100000000000.00", "100000000000000000"},
  };
  int id = 0;
  for (const auto& c : cases) {
    Row in;
    in.id = ++id;
    in.gal = num(c.gal);
    in.price = num(c.price);
    in.big = num(c.big);
    in.whole = num(c.whole);
    ASSERT_EQ(execute("INSERT INTO amounts VALUES (?, ?, ?, ?, ?)", args(in)), 0);
    Row out;
    ASSERT_EQ(select_one("SELECT * FROM amounts WHERE id = ?", args(in.id), into(out)), 0)
        << sqlca.sqlerrm;
    EXPECT_EQ(out.gal.to_text(), c.gal);
    EXPECT_EQ(out.price.to_text(), c.price);
    EXPECT_EQ(out.big.to_text(), c.big);
    EXPECT_EQ(out.whole.to_text(), c.whole);
  }
}

TEST_F(Sql, RealsComeBackAsTheirShortestDecimal) {
  // What the backend hands over before any target rounds it.
  ASSERT_EQ(backend().exec_script("INSERT INTO amounts (id, gal) VALUES (1, 1234.56)"), 0);
  std::unique_ptr<sql::BackendStatement> st;
  ASSERT_EQ(backend().prepare(
                sql::translate("SELECT gal, 0.1 + 0.2 FROM amounts", sql::Dialect::SQLite), st),
            0);
  std::unique_ptr<sql::BackendCursor> rows;
  ASSERT_EQ(st->open({}, rows), 0);
  sql::Row row;
  ASSERT_EQ(rows->next(row), 0);
  ASSERT_TRUE(row[0].is_number());
  EXPECT_EQ(row[0].as_number().to_string(), "1234.56");
  EXPECT_EQ(row[1].as_number().to_string(), "0.30000000000000004");
  EXPECT_EQ(rows->next(row), kNotFound);
}

TEST_F(Sql, SumsComeOutExactAtTheColumnScale) {
  Integer id = 1;
  Decimal<13, 2> tenth, gal;
  tenth = num("0.10");
  gal = num("1234.56");
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(execute("INSERT INTO amounts (id, gal) VALUES (?, ?)", args(id, tenth)), 0);
    ASSERT_EQ(execute("INSERT INTO amounts (id, gal) VALUES (?, ?)", args(id, gal)), 0);
  }
  Decimal<17, 2> total;
  ASSERT_EQ(select_one("SELECT SUM(gal) FROM amounts", {}, into(total)), 0);
  EXPECT_EQ(total.to_text(), "123466.00");
  ASSERT_EQ(select_one("SELECT SUM(gal) FROM amounts WHERE gal < 1", {}, into(total)), 0);
  EXPECT_EQ(total.to_text(), "10.00");
}

TEST_F(Sql, DatesSelectBetweenAndSort) {
  const std::pair<int, CalendarDate> rows[] = {
      {1, *CalendarDate::from_ymd(2026, 10, 31)}, {2, *CalendarDate::from_ymd(2026, 11, 30)},
      {3, *CalendarDate::from_ymd(2026, 11, 1)},  {4, *CalendarDate::from_ymd(2026, 12, 1)},
      {5, *CalendarDate::from_ymd(2026, 11, 15)}, {6, *CalendarDate::from_ymd(2027, 1, 2)},
  };
  for (const auto& [n, d] : rows) {
    Integer inv = n;
    Date day = d;
    ASSERT_EQ(execute("INSERT INTO delivery VALUES (?, ?)", args(inv, day)), 0);
  }
  Date beg = Date::mdy(11, 1, 2026), end = Date::mdy(11, 30, 2026);
  Cursor c;
  c.declare("SELECT invoice, day FROM delivery WHERE day between ? and ? ORDER BY day");
  Integer inv;
  Date day;
  std::vector<long long> got;
  for (auto row : c.each(args(beg, end), into(inv, day))) {
    got.push_back(inv.get());
    EXPECT_TRUE(day >= beg && day <= end);
  }
  EXPECT_EQ(got, (std::vector<long long>{3, 5, 2}));
  EXPECT_EQ(day.get(), *CalendarDate::from_ymd(2026, 11, 30));
  ASSERT_EQ(select_one("SELECT MAX(day) FROM delivery", {}, into(day)), 0);
  EXPECT_EQ(day.get(), *CalendarDate::from_ymd(2027, 1, 2));
}

TEST_F(Sql, NoRowLeavesTargetsAsTheyWere) {
  add_pump(1, 1, "REG", "regular");
  Char<30> d = "kept";
  SmallInt n = 77;
  SmallInt missing = 9;
  EXPECT_EQ(select_one("SELECT descr, num FROM pump WHERE num = ?", args(missing), into(d, n)),
            kNotFound);
  EXPECT_EQ(sqlca.sqlcode, kNotFound);
  EXPECT_EQ(status, kNotFound);
  EXPECT_EQ(d.clipped(), "kept");
  EXPECT_EQ(n.get(), 77);

  Cursor c;
  c.declare("SELECT descr, num FROM pump");
  c.open();
  ASSERT_EQ(c.fetch(into(d, n)), 0);
  EXPECT_EQ(d.clipped(), "regular");
  d = "kept";
  EXPECT_EQ(c.fetch(into(d, n)), kNotFound);
  EXPECT_EQ(c.fetch(into(d, n)), kNotFound) << "the end stays the end";
  EXPECT_EQ(d.clipped(), "kept");
}

TEST_F(Sql, ValueTooLargeForItsTargetIsAnError) {
  ASSERT_EQ(backend().exec_script("INSERT INTO amounts (id, gal) VALUES (99999, 1.5)"), 0);
  Decimal<13, 2> gal;
  gal = num("4.00");
  SmallInt small = 5;
  EXPECT_EQ(try_select_one("SELECT gal, id FROM amounts", {}, into(gal, small)),
            err::kSmallIntRange);
  EXPECT_EQ(sqlca.sqlcode, err::kSmallIntRange);
  EXPECT_NE(sqlca.sqlerrm.find("99999"), std::string::npos) << sqlca.sqlerrm;
  EXPECT_EQ(small.get(), 5);
  EXPECT_EQ(gal.to_text(), "4.00") << "no target of the row is touched";

  FaultTrap trap;
  int line = __LINE__ + 2;
  try {
    select_one("SELECT id FROM amounts", {}, into(small));
    FAIL();
  } catch (const FaultException& e) {
    EXPECT_EQ(e.fault.code, err::kSmallIntRange);
    EXPECT_EQ(e.fault.line, line);
  }
}

TEST_F(Sql, MoreTargetsThanColumnsIsAnError) {
  add_pump(1, 1, "REG", "regular");
  SmallInt a, b;
  EXPECT_LT(try_select_one("SELECT num FROM pump", {}, into(a, b)), 0);
  EXPECT_NE(sqlca.sqlerrm.find("1 columns for 2 variables"), std::string::npos) << sqlca.sqlerrm;
  SmallInt none = 42;
  EXPECT_LT(try_select_one("SELECT num FROM pump WHERE num = 42", {}, into(a, none)), 0)
      << "even when no row qualifies";
  Cursor c;
  c.declare("SELECT num FROM pump");
  c.open();
  EXPECT_LT(c.try_fetch(into(a, b)), 0);
}

// --- matches -------------------------------------------------------------------

TEST_F(Sql, MatchesBoundAndLiteral) {
  add_pump(1, 1, "REG", "Main Street");
  add_pump(1, 2, "REG", "Main St. 2");
  add_pump(1, 3, "DSL", "Mainz");
  add_pump(1, 4, "DSL", "M*");
  add_pump(1, 5, "PRM", "Airport [North]");
  add_pump(1, 6, nullptr, nullptr);
  const std::pair<const char*, std::vector<int>> cases[] = {
      {"Main*", {1, 2, 3}},
      {"Main?", {3}},
      {"Main St*", {1, 2}},
      {"Main St.?2", {2}},
      {"M[a-z]in*", {1, 2, 3}},
      {"M[^a]*", {4}},
      {"M\\*", {4}},
      {"*\\[North\\]", {5}},
      {"*[0-9]", {2}},
      {"Mainz", {3}},
      {"mainz", {}},
      {"*", {1, 2, 3, 4, 5}},  // NULL matches nothing
  };
  for (const auto& [pattern, expected] : cases) {
    Char<30> p = pattern;  // bound with its padding to 30
    EXPECT_EQ(nums("SELECT num FROM pump WHERE descr matches ? ORDER BY num", args(p)), expected)
        << "bound " << pattern;
    std::string literal = "'";
    for (const char* c = pattern; *c; ++c) literal += *c == '\'' ? "''" : std::string(1, *c);
    literal += "'";
    EXPECT_EQ(nums("SELECT num FROM pump WHERE descr MATCHES " + literal + " ORDER BY num"),
              expected)
        << "literal " << pattern;
  }
  Char<5> cls = "D*";
  EXPECT_EQ(nums("SELECT num FROM pump WHERE cls not matches ? ORDER BY num", args(cls)),
            (std::vector<int>{1, 2, 5}));
}

// --- single-row selects, statement cache ---------------------------------------

TEST_F(Sql, SeveralRowsInASingleRowSelect) {
  add_pump(1, 2, "REG", "second");
  add_pump(1, 1, "REG", "first");
  Char<30> d = "kept";
  EXPECT_EQ(try_select_one("SELECT descr FROM pump WHERE cls = 'REG' ORDER BY num", {}, into(d)),
            err::kManyRows);
  EXPECT_EQ(sqlca.sqlcode, err::kManyRows);
  EXPECT_FALSE(sqlca.sqlerrm.empty());
  EXPECT_EQ(d.clipped(), "kept");

  EXPECT_EQ(try_select_one("SELECT descr FROM pump WHERE cls = 'REG' ORDER BY num", {}, into(d),
                           ManyRows::First),
            0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(d.clipped(), "first");

  // An existence test: no targets, only the code counts.
  EXPECT_EQ(try_select_one("SELECT 1 FROM pump WHERE pc = 1", {}, {}, ManyRows::First), 0);
  EXPECT_EQ(try_select_one("SELECT 1 FROM pump WHERE pc = 2", {}, {}), kNotFound);

  FaultTrap trap;
  int line = __LINE__ + 2;
  try {
    select_one("SELECT descr FROM pump", {}, into(d));
    FAIL();
  } catch (const FaultException& e) {
    EXPECT_EQ(e.fault.code, err::kManyRows);
    EXPECT_EQ(e.fault.line, line);
  }
}

TEST_F(Sql, StatementRunPerRowIsPreparedOnce) {
  for (int i = 1; i <= 5; ++i) add_pump(1, i, "REG", "pump");
  long before = prepare_count();
  SmallInt n, found;
  for (int i = 1; i <= 50; ++i) {
    n = i % 7;
    Status s = select_one("SELECT num FROM pump WHERE pc = 1 AND num = ?", args(n), into(found));
    EXPECT_EQ(s, (i % 7 >= 1 && i % 7 <= 5) ? 0 : kNotFound);
  }
  EXPECT_EQ(prepare_count(), before + 1);
  for (int i = 0; i < 10; ++i) {
    n = 1;
    execute("UPDATE pump SET descr = 'checked' WHERE num = ?", args(n));
  }
  EXPECT_EQ(prepare_count(), before + 2);
  EXPECT_EQ(sqlca.sqlerrd2, 1);
}

TEST_F(Sql, BlendCheckInsideTheCursorLoop) {
  // The report's shape: a cursor over rows, and per row a single-row select
  // that may use the very text of the cursor.
  for (int i = 1; i <= 4; ++i) add_pump(1, i, i % 2 ? "B05" : "REG", "pump");
  const char* text = "SELECT num FROM pump WHERE cls = ? ORDER BY num";
  Cursor c;
  c.declare("SELECT num, cls FROM pump ORDER BY num");
  SmallInt n, other;
  Char<5> cls;
  std::vector<int> seen, blends;
  for (auto row : c.each({}, into(n, cls))) {
    seen.push_back(n.get());
    if (select_one("SELECT 1 FROM pump WHERE num = ? AND cls = 'B05'", args(n), {}) == 0)
      blends.push_back(n.get());
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(blends, (std::vector<int>{1, 3}));
  EXPECT_FALSE(c.is_open());

  // Two cursors of one prepared statement read independently.
  Prepared p;
  p.prepare(text);
  Cursor a, b;
  a.declare(p);
  b.declare(p);
  Char<5> reg = "REG", b05 = "B05";
  a.open(args(reg));
  b.open(args(b05));
  ASSERT_EQ(a.fetch(into(n)), 0);
  EXPECT_EQ(n.get(), 2);
  ASSERT_EQ(b.fetch(into(other)), 0);
  EXPECT_EQ(other.get(), 1);
  ASSERT_EQ(select_one(text, args(b05), {}, ManyRows::First), 0);
  ASSERT_EQ(a.fetch(into(n)), 0);
  EXPECT_EQ(n.get(), 4);
  ASSERT_EQ(b.fetch(into(other)), 0);
  EXPECT_EQ(other.get(), 3);

  // Declaring again replaces the statement.
  a.declare("SELECT num FROM pump WHERE num > 3");
  EXPECT_FALSE(a.is_open());
  a.open();
  ASSERT_EQ(a.fetch(into(n)), 0);
  EXPECT_EQ(n.get(), 4);
  EXPECT_EQ(a.fetch(into(n)), kNotFound);
}

// --- scroll cursor ---------------------------------------------------------------

TEST_F(Sql, ScrollCursorMovesBothWaysAndKeepsItsPlaceAtTheEnds) {
  for (int i = 1; i <= 3; ++i) add_pump(1, i * 10, "REG", "pump");
  Prepared p_maint;
  p_maint.prepare("select pump.* from pump where pc = ? order by pc, num");
  ScrollCursor c_maint;
  c_maint.declare(p_maint);
  SmallInt pc = 1;
  c_maint.open(args(pc));
  SmallInt a, n = 0;
  Char<5> cls;
  Char<30> d;
  auto row = into(a, n, cls, d);
  // {move, status, pump number after the move}
  const std::tuple<int, Status, int> moves[] = {
      {-1, kNotFound, 0},  {0, kNotFound, 0},  {1, 0, 10}, {1, 0, 20},  {1, 0, 30},
      {1, kNotFound, 30},  {1, kNotFound, 30}, {0, 0, 30}, {-1, 0, 20}, {-1, 0, 10},
      {-1, kNotFound, 10}, {0, 0, 10},         {1, 0, 20},
  };
  int step = 0;
  for (const auto& [move, expected, pump] : moves) {
    EXPECT_EQ(c_maint.try_fetch_relative(move, row), expected) << "step " << step;
    EXPECT_EQ(sqlca.sqlcode, expected);
    EXPECT_EQ(n.get(), pump) << "step " << step;
    ++step;
  }
  // Opening again starts before the first row of the new result.
  pc = 2;
  c_maint.open(args(pc));
  EXPECT_EQ(c_maint.try_fetch_relative(1, row), kNotFound);
  EXPECT_EQ(n.get(), 20);
  // A new declaration replaces the old one.
  c_maint.declare("select pump.* from pump where num > 15 order by num");
  c_maint.open();
  ASSERT_EQ(c_maint.fetch_relative(1, row), 0);
  EXPECT_EQ(n.get(), 20);
}

TEST_F(Sql, ScrollCursorLeftOpenDoesNotBlockOtherUsers) {
  for (int i = 1; i <= 3; ++i) add_pump(1, i, "REG", "pump");
  ScrollCursor c;
  c.declare("select num from pump order by num");
  c.open();
  SmallInt n;
  ASSERT_EQ(c.fetch_relative(1, into(n)), 0);
  // While the user looks at the first pump, someone else saves one.
  auto other = other_user();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(run(*other, "INSERT INTO pump VALUES (2, 1, 'REG', 'theirs')"), 0)
      << other->last_message();
  ASSERT_EQ(c.fetch_relative(1, into(n)), 0);
  EXPECT_EQ(n.get(), 2);
  ASSERT_EQ(c.fetch_relative(1, into(n)), 0);
  EXPECT_EQ(n.get(), 3);
  EXPECT_EQ(c.try_fetch_relative(1, into(n)), kNotFound) << "the rows are those of the open";
}

TEST_F(Sql, FetchWithoutOpenIsAnError) {
  Cursor c;
  SmallInt n;
  EXPECT_EQ(c.try_fetch(into(n)), err::kCursorState);
  EXPECT_EQ(c.try_open(), err::kCursorState);
  ScrollCursor s;
  EXPECT_EQ(s.try_fetch_relative(1, into(n)), err::kCursorState);
}

// --- errors ----------------------------------------------------------------------

TEST_F(Sql, DatabaseErrorsHaveTheirStatusAndMessage) {
  add_pump(1, 1, "REG", "pump");
  const std::tuple<const char*, Status, const char*> cases[] = {
      {"INSERT INTO pump VALUES (1, 1, 'X', 'again')", err::kUnique,
       "UNIQUE constraint failed: pump.pc, pump.num"},
      {"INSERT INTO pump (pc, cls) VALUES (3, 'X')", err::kNotNull,
       "NOT NULL constraint failed: pump.num"},
      {"SELECT * FROM rs_pump", err::kNoTable, "no such table: rs_pump"},
      {"SELECT rspf_blend FROM pump", err::kNoColumn, "no such column: rspf_blend"},
      {"SELEC num FROM pump", err::kSyntax, "near \"SELEC\": syntax error"},
      {"DELETE FROM pump; DROP TABLE pump", err::kSyntax,
       "Only one statement can be run at a time"},
  };
  for (const auto& [text, code, message] : cases) {
    EXPECT_EQ(try_execute(text), code) << text;
    EXPECT_EQ(sqlca.sqlcode, code);
    EXPECT_EQ(status, code);
    EXPECT_EQ(sqlca.sqlerrm, message);
  }
  EXPECT_TRUE(backend().table_exists("pump"));
  EXPECT_EQ(nums("SELECT num FROM pump"), std::vector<int>{1}) << "nothing was run";
  // A script runs all or nothing: no half-loaded data set.
  EXPECT_EQ(backend().exec_script("INSERT INTO pump VALUES (5, 5, 'A', 'a');\n"
                                  "INSERT INTO nope VALUES (1);"),
            err::kNoTable);
  EXPECT_EQ(backend().last_message(), "no such table: nope");
  EXPECT_EQ(nums("SELECT num FROM pump"), std::vector<int>{1});
  // The next statement that succeeds clears the outcome.
  EXPECT_EQ(try_execute("DELETE FROM pump WHERE num = 7"), 0);
  EXPECT_EQ(sqlca.sqlcode, 0);
  EXPECT_TRUE(sqlca.sqlerrm.empty());
}

TEST_F(Sql, UncheckedErrorEndsTheProgramAtTheCallersLine) {
  add_pump(1, 1, "REG", "pump");
  FaultTrap trap;
  SmallInt pc = 1, n = 1;
  int line = __LINE__ + 2;
  try {
    execute("INSERT INTO pump (pc, num) VALUES (?, ?)", args(pc, n));
    FAIL();
  } catch (const FaultException& e) {
    EXPECT_EQ(e.fault.module, "sql_test");
    EXPECT_EQ(e.fault.line, line);
    EXPECT_EQ(e.fault.code, err::kUnique);
    EXPECT_EQ(e.fault.message, "UNIQUE constraint failed: pump.pc, pump.num");
  }

  // In a cursor loop the report names the line of the loop.
  ASSERT_EQ(backend().exec_script("INSERT INTO amounts (id) VALUES (1), (99999)"), 0);
  Cursor c;
  c.declare("SELECT id FROM amounts ORDER BY id");
  SmallInt id;
  int rows = 0;
  line = __LINE__ + 2;
  try {
    for (auto row : c.each({}, into(id))) ++rows;
    FAIL();
  } catch (const FaultException& e) {
    EXPECT_EQ(e.fault.line, line);
    EXPECT_EQ(e.fault.code, err::kSmallIntRange);
  }
  EXPECT_EQ(rows, 1);
  EXPECT_FALSE(c.is_open());
}

// --- a second user --------------------------------------------------------------

TEST_F(Sql, SecondUserWaitsForTheLockInsteadOfFailing) {
  auto other = other_user();
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(run(*other, "BEGIN IMMEDIATE"), 0) << other->last_message();
  ASSERT_EQ(run(*other, "INSERT INTO pump VALUES (1, 1, 'REG', 'theirs')"), 0);
  std::thread holder([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(run(*other, "COMMIT"), 0) << other->last_message();
  });
  Status s = try_execute("INSERT INTO pump VALUES (1, 2, 'REG', 'ours')");
  holder.join();
  EXPECT_EQ(s, 0) << sqlca.sqlerrm;
  EXPECT_EQ(nums("SELECT num FROM pump ORDER BY num"), (std::vector<int>{1, 2}));
}

}  // namespace
}  // namespace rt
