// The SQL layer on each backend (a temporary SQLite file, and a fresh
// database on the PostgreSQL test server when one is named): connecting,
// binding and reading the suite's types, `matches`, CHAR blanks, single-row
// selects, cursors (a report-sized one among them), scroll cursors, the
// statement cache, error codes and messages, the standard error check, and
// other users of the same database at the same time.
#include "sql/sql.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sql/backend.h"
#include "support/test_database.h"

namespace rt {
namespace {

using testdb::Backend;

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
CREATE TABLE totals (id INTEGER, last_gal DECIMAL(19,2));
CREATE TABLE delivery (invoice INTEGER, day DATE);
CREATE TABLE checked (n INTEGER CHECK (n > 0));
)";

Numeric num(const char* text) {
  return Numeric(*Number::parse(text));
}

// Set while another user's statement runs on this thread. The lock wait
// notice is the process's, told on the thread of the statement that runs
// long: while this is set it is the other user's (a commit slow on a loaded
// server), not a wait of this user's.
thread_local bool other_users_statement = false;

// Runs one statement on a backend of its own (another user's connection).
Status run(sql::Backend& b, const std::string& text) {
  other_users_statement = true;
  std::unique_ptr<sql::BackendStatement> st;
  Status s = b.prepare(sql::translate(text, b.dialect()), st);
  long rows = 0;
  if (s == 0) s = st->execute({}, rows);
  other_users_statement = false;
  return s;
}

// The wait bound for one test, and what the lock wait hook was told of this
// user's statements (see other_users_statement).
class LockWaitWatch {
 public:
  explicit LockWaitWatch(std::chrono::milliseconds limit) : before_(lock_wait_limit()) {
    set_lock_wait_limit(limit);
    hook_before_ = on_lock_wait([this](bool waiting) {
      if (other_users_statement) return;
      std::lock_guard<std::mutex> hold(mutex_);
      told_.push_back(waiting);
    });
  }
  ~LockWaitWatch() {
    set_lock_wait_limit(before_);
    on_lock_wait(std::move(hook_before_));
  }
  // What the hook was told so far, in order, and forgets it.
  std::vector<bool> told() {
    std::lock_guard<std::mutex> hold(mutex_);
    return std::exchange(told_, {});
  }
  // Whether a statement was told that it waits, since told() last forgot.
  bool told_waiting() {
    std::lock_guard<std::mutex> hold(mutex_);
    return std::find(told_.begin(), told_.end(), true) != told_.end();
  }

 private:
  std::chrono::milliseconds before_;
  std::function<void(bool)> hook_before_;
  std::mutex mutex_;
  std::vector<bool> told_;
};

// Bounds of the waits in these tests. A wait the test wants to end by the
// holder's release runs under kLongWait, so that the release certainly comes
// first however loaded the machine, and the holder lets go once the waiter
// is told it waits, so the wait certainly happened. A wait the test wants to
// time out runs under kShortWait with the holder holding until after it: far
// enough past the second of the notice that a loaded machine cannot jump
// over the notice to the bound.
constexpr std::chrono::milliseconds kLongWait{60000};
constexpr std::chrono::milliseconds kShortWait{3000};

// Another user's lock, let go of by `release` on a thread of its own when
// let_go() is called or the object ends, or, given a watch, as soon as a
// statement of this process is told it waits. At the latest it lets go after
// 20 s, failing the test: a fault that makes a wait last for ever shows as a
// failure, not as a hang.
class Holder {
 public:
  Holder(sql::Backend& other, std::string release, LockWaitWatch* watch = nullptr)
      : thread_([this, &other, release, watch] {
          auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
          while (!let_go_ && !(watch && watch->told_waiting())) {
            if (std::chrono::steady_clock::now() >= deadline) {
              ADD_FAILURE() << "the lock was still held after 20 s";
              break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
          EXPECT_EQ(run(other, release), 0) << other.last_message();
        }) {}
  ~Holder() { join(); }
  void let_go() { let_go_ = true; }
  // Lets go, and waits until it has.
  void join() {
    let_go();
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> let_go_ = false;
  std::thread thread_;
};

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

class Sql : public testing::TestWithParam<Backend> {
 protected:
  Sql() : db_(GetParam(), testdb::Contents::Empty) {}
  void SetUp() override { db_.exec(kSchema); }

  bool postgres() const { return GetParam() == Backend::Postgres; }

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

  // The statements of a transaction that holds the table's write lock.
  std::vector<std::string> table_lock() const {
    return postgres() ? std::vector<std::string>{"BEGIN", "LOCK TABLE pump IN EXCLUSIVE MODE"}
                      : std::vector<std::string>{"BEGIN IMMEDIATE"};
  }
  // The other user's transaction takes the table's write lock and inserts
  // pump 1/1, and holds on.
  void other_holds_the_table(sql::Backend& other) {
    for (const std::string& text : table_lock())
      ASSERT_EQ(run(other, text), 0) << other.last_message();
    ASSERT_EQ(run(other, "INSERT INTO pump VALUES (1, 1, 'REG', 'theirs')"), 0);
  }

  // A connection of its own to the same database, as another user would have.
  std::unique_ptr<sql::Backend> other_user() {
    Status s = 0;
    std::string message;
    auto b = sql::open_backend(db_.url(), "dunmaris", false, s, message);
    EXPECT_EQ(s, 0) << message;
    return b;
  }

  testdb::TestDatabase db_;
};

// --- connecting ---------------------------------------------------------------

TEST_P(Sql, MissingDatabaseIsAClearError) {
  disconnect();
  // {where DATABASE_URL points, the message}
  std::string missing, message;
  if (postgres()) {
    missing = testdb::with_database(db_.url(), "nosuch_dunmaris");
    message = missing + ": connection to server on socket";
  } else {
    missing = db_.dir() + "/nosuch.db";
    message = "database not found: " + missing;
  }
  setenv("DATABASE_URL", missing.c_str(), 1);
  EXPECT_EQ(try_connect("dunmaris"), err::kConnect);
  EXPECT_EQ(status, err::kConnect);
  EXPECT_EQ(sqlca.sqlerrm.rfind(message, 0), 0u) << sqlca.sqlerrm;
  if (postgres()) {
    EXPECT_NE(sqlca.sqlerrm.find("database \"nosuch_dunmaris\" does not exist"), std::string::npos)
        << sqlca.sqlerrm;
  } else {
    EXPECT_FALSE(std::filesystem::exists(missing)) << "opening must not create the file";
  }

  FaultTrap trap;
  int line = __LINE__ + 2;
  try {
    connect("dunmaris");
    FAIL() << "connect went on without a database";
  } catch (const FaultException& e) {
    EXPECT_EQ(e.fault.module, "sql_test");
    EXPECT_EQ(e.fault.line, line);
    EXPECT_EQ(e.fault.code, err::kConnect);
    EXPECT_EQ(e.fault.message.rfind(message, 0), 0u) << e.fault.message;
  }
}

TEST(SqlDefaults, DatabaseUrlUnsetMeansAFileNamedForTheDatabase) {
  unsetenv("DATABASE_URL");
  EXPECT_EQ(try_connect("nosuch_db_name"), err::kConnect);
  EXPECT_EQ(sqlca.sqlerrm,
            "database not found: nosuch_db_name.db: make one with dbinit (dbinit --demo for the "
            "demo data), or set DATABASE_URL to where it is; see dbinit(1)");
  EXPECT_FALSE(std::filesystem::exists("nosuch_db_name.db"));
}

TEST_P(Sql, UrlForms) {
  // {DATABASE_URL, the name connected to, the description}
  std::vector<std::tuple<std::string, std::string, std::string>> forms;
  std::string database;  // on PostgreSQL
  if (postgres()) {
    Char<64> current;
    ASSERT_EQ(select_one("SELECT current_database()", {}, into(current)), 0);
    database = current.clipped();
    std::string url = db_.url();
    std::string other = url.rfind("postgresql://", 0) == 0 ? "postgres://" + url.substr(13)
                                                           : "postgresql://" + url.substr(11);
    std::string unnamed = testdb::with_database(url, "");
    forms = {{url, "dunmaris", url},
             {other, "dunmaris", other},
             // A URI that names no database opens the one connected to by name.
             {unnamed, database, unnamed + " (database " + database + ")"}};
    // libpq's key=value form of the private server's "postgresql:///db?k=v&...":
    // with the database, without it, and with a password (which the server's
    // trust does not ask for) that the description masks.
    if (url.rfind("postgresql:///", 0) == 0) {
      std::string kv;
      const size_t q = url.find('?');
      for (size_t at = q; at != std::string::npos; at = url.find('&', at + 1)) {
        std::string item = url.substr(at + 1, url.find('&', at + 1) - at - 1);
        size_t eq = item.find('=');
        kv += (kv.empty() ? "" : " ") + item.substr(0, eq) + "='" + item.substr(eq + 1) + "'";
      }
      const std::string named = kv + " dbname=" + url.substr(14, q - 14);
      forms.push_back({named, "dunmaris", named});
      forms.push_back({kv, database, kv + " (database " + database + ")"});
      forms.push_back({named + " password=S3cret", "dunmaris", named + " password=***"});
    }
  } else {
    std::string path = db_.dir() + "/dunmaris.db";
    forms = {{"sqlite:" + path, "dunmaris", "sqlite:" + path},
             {"sqlite://" + path, "dunmaris", "sqlite:" + path},
             {path, "dunmaris", "sqlite:" + path}};
  }
  for (const auto& [url, name, description] : forms) {
    setenv("DATABASE_URL", url.c_str(), 1);
    ASSERT_EQ(try_connect(name), 0) << url << ": " << sqlca.sqlerrm;
    EXPECT_EQ(connection_description(), description);
    EXPECT_TRUE(backend().table_exists("pump"));
    EXPECT_FALSE(backend().table_exists("rs_pump"));
  }

  // libpq's own settings fill in what the URI leaves open, as for psql: the
  // test server's "postgresql:///db?host=...&port=...&user=..." as PGHOST,
  // PGPORT and PGUSER under a bare URI.
  std::string url = db_.url();
  if (!postgres() || url.rfind("postgresql:///", 0) != 0) return;
  std::vector<std::string> set;
  for (size_t at = url.find('?'); at != std::string::npos; at = url.find('&', at + 1)) {
    std::string item = url.substr(at + 1, url.find('&', at + 1) - at - 1);
    size_t eq = item.find('=');
    for (const char* key : {"host", "port", "user"}) {
      if (item.substr(0, eq) != key) continue;
      std::string env = std::string("PG") + key;
      for (char& c : env) c = char(toupper(static_cast<unsigned char>(c)));
      setenv(env.c_str(), item.substr(eq + 1).c_str(), 1);
      set.push_back(env);
    }
  }
  setenv("DATABASE_URL", "postgresql://", 1);
  Status s = try_connect(database);
  for (const std::string& env : set) unsetenv(env.c_str());
  ASSERT_EQ(s, 0) << sqlca.sqlerrm;
  EXPECT_TRUE(backend().table_exists("pump"));
}

// Who the database takes the program for: the server's session user, as the
// pump history records it; an SQLite file knows no users.
TEST_P(Sql, DatabaseUserIsTheServersSessionUser) {
  if (!postgres()) {
    EXPECT_EQ(database_user(), "");
    return;
  }
  Char<63> session;
  select_one("SELECT SESSION_USER", {}, into(session));
  ASSERT_FALSE(session.clipped().empty());
  EXPECT_EQ(database_user(), session.clipped());
  disconnect();
  EXPECT_EQ(database_user(), "") << "not connected";
}

// --- values in and out -------------------------------------------------------

TEST_P(Sql, NullPlaceholders) {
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
  // A placeholder compared with no column: the server cannot tell its type
  // from where it stands.
  Char<5> reg = "REG";
  EXPECT_EQ(nums("SELECT num FROM pump WHERE ? IS NULL ORDER BY num", args(none)),
            (std::vector<int>{1, 2}));
  EXPECT_TRUE(nums("SELECT num FROM pump WHERE ? IS NULL ORDER BY num", args(reg)).empty());
}

TEST_P(Sql, CharComparesIgnoringTrailingBlanks) {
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

TEST_P(Sql, DecimalRoundTrips) {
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

TEST_P(Sql, WidestDecimalRoundTripsExactly) {
  // SQLite stores a fractional DECIMAL as a REAL: what a REAL cannot give
  // back exactly is refused there, never stored as another number.
  struct Case {
    const char* value;
    bool on_sqlite;  // SQLite stores it
  } const cases[] = {
      {"12345678901234567.89", false},
      {"-99999999999999999.99", false},
      {"10000000000000000.01", false},
      {"99999999999999.99", false},
      {"0.01", true},
      {"-0.99", true},
      {"9999999999999.99", true},
      {"12345678901234567.00", true},
      {"-1234567890123.45", true},
  };
  Integer id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    id = id.get() + 1;
    Decimal<19, 2> in = *Number::parse(c.value), out;
    if (!postgres() && !c.on_sqlite) {
      EXPECT_EQ(try_execute("INSERT INTO totals VALUES (?, ?)", args(id, in)), err::kDecimalRange);
      EXPECT_NE(sqlca.sqlerrm.find(std::string("cannot store ") + c.value + " exactly"),
                std::string::npos)
          << sqlca.sqlerrm;
      EXPECT_EQ(try_select_one("SELECT 1 FROM totals WHERE id = ?", args(id), {}), kNotFound)
          << "nothing stored";
      // Nor compared as another number.
      EXPECT_EQ(try_select_one("SELECT 1 FROM totals WHERE last_gal = ?", args(in), {}),
                err::kDecimalRange);
      continue;
    }
    ASSERT_EQ(execute("INSERT INTO totals VALUES (?, ?)", args(id, in)), 0);
    ASSERT_EQ(select_one("SELECT last_gal FROM totals WHERE id = ?", args(id), into(out)), 0);
    EXPECT_EQ(out.to_text(), c.value);
    // Compared on the server too, not only read back.
    EXPECT_EQ(try_select_one("SELECT 1 FROM totals WHERE last_gal = ?", args(in), {}), 0);
  }
  // Sorted and summed as numbers.
  Cursor c;
  c.declare("SELECT last_gal FROM totals ORDER BY last_gal");
  Decimal<19, 2> v;
  std::vector<std::string> sorted;
  for (auto row : c.each({}, into(v))) sorted.push_back(v.to_text());
  std::vector<std::string> expected =
      postgres() ? std::vector<std::string>{"-99999999999999999.99",
                                            "-1234567890123.45",
                                            "-0.99",
                                            "0.01",
                                            "9999999999999.99",
                                            "99999999999999.99",
                                            "10000000000000000.01",
                                            "12345678901234567.00",
                                            "12345678901234567.89"}
                 : std::vector<std::string>{"-1234567890123.45", "-0.99", "0.01",
                                            "9999999999999.99", "12345678901234567.00"};
  EXPECT_EQ(sorted, expected);
  Decimal<19, 2> total;
  ASSERT_EQ(select_one("SELECT SUM(last_gal) FROM totals WHERE last_gal < 10000000000000", {},
                       into(total)),
            0);
  EXPECT_EQ(total.to_text(), postgres() ? "-99991234567890124.43" : "8765432109875.56");
}

TEST_P(Sql, SumsComeOutExactAtTheColumnScale) {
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

// Gallons that another program stored with more decimals than the column's
// scale (SQLite keeps them so, PostgreSQL rounds them when they are stored)
// compare at the column's scale as ROUND(x, 2): the same rows come back in
// the same order on both, ties of the rounded value folded by DISTINCT. On
// SQLite ROUND rounds the decimal the stored number stands for, halves away
// from zero (1.005 is 1.01, -1.005 is -1.01), as it reads back into a
// DECIMAL(13,2).
TEST_P(Sql, RoundComparesDecimalsAtTheirScale) {
  db_.exec(
      "INSERT INTO amounts (id, gal) VALUES (1, 10.495), (2, 10.499), (3, 1.005), (4, 2.675), "
      "(5, -1.005), (6, 0.125), (7, NULL), (8, 7)");
  Cursor c;
  c.declare("SELECT DISTINCT ROUND(gal, 2) FROM amounts ORDER BY ROUND(gal, 2) NULLS FIRST");
  Decimal<13, 2> gal;
  std::vector<std::string> got;
  for (auto row : c.each({}, into(gal))) got.push_back(gal.is_null() ? "NULL" : gal.to_text());
  EXPECT_EQ(got,
            (std::vector<std::string>{"NULL", "-1.01", "0.13", "1.01", "2.68", "7.00", "10.50"}));
  Integer n;
  ASSERT_EQ(select_one("SELECT COUNT(*) FROM amounts WHERE ROUND(gal, 2) = 10.5", {}, into(n)), 0);
  EXPECT_EQ(n.get(), 2);
}

TEST_P(Sql, DatesSelectBetweenAndSort) {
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

TEST_P(Sql, NoRowLeavesTargetsAsTheyWere) {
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

TEST_P(Sql, ValueTooLargeForItsTargetIsAnError) {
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

// A cursor reads each row into the storage of the row before: texts that
// grow, shrink and turn NULL from one row to the next, into targets of two
// widths, come out as each row holds them.
TEST_P(Sql, CursorRowsReadIntoTheStorageOfTheRowBefore) {
  struct Row {
    int num;
    const char* cls;    // nullptr: NULL
    const char* descr;  // nullptr: NULL
  };
  const Row rows[] = {
      {1, "REG", "a description long enough for the heap"},
      {2, "X", "short"},
      {3, nullptr, nullptr},
      {4, "DSL", "another description long enough for the heap"},
      {5, "PREM", ""},
  };
  for (const Row& r : rows) add_pump(1, r.num, r.cls, r.descr);
  Cursor c;
  c.declare("SELECT num, cls, descr, descr FROM pump ORDER BY num");
  SmallInt n;
  Char<5> cls;
  Char<30> descr;
  Char<8> cut;
  size_t i = 0;
  for (auto row : c.each({}, into(n, cls, descr, cut))) {
    ASSERT_LT(i, std::size(rows));
    const Row& r = rows[i++];
    EXPECT_EQ(n.get(), r.num);
    EXPECT_EQ(cls.is_null(), r.cls == nullptr) << r.num;
    if (r.cls) {
      EXPECT_EQ(cls.str(), Char<5>(r.cls).str()) << r.num;
    }
    // An empty CHAR is stored as blanks, which read back as a value.
    if (r.descr) {
      EXPECT_EQ(descr.str(), Char<30>(r.descr).str()) << r.num;
      EXPECT_EQ(cut.str(), Char<8>(r.descr).str()) << r.num;
    } else {
      EXPECT_TRUE(descr.is_null()) << r.num;
      EXPECT_TRUE(cut.is_null()) << r.num;
    }
  }
  EXPECT_EQ(i, std::size(rows));
}

// A row with a value too large for its target leaves every target of the
// fetch as it was, and the next row is read as it stands.
TEST_P(Sql, CursorRowThatDoesNotFitTouchesNoTarget) {
  ASSERT_EQ(backend().exec_script("INSERT INTO amounts (id, gal) VALUES (1, 2.50);"
                                  "INSERT INTO amounts (id, gal) VALUES (99999, 3.75);"
                                  "INSERT INTO amounts (id, gal) VALUES (3, 4.25)"),
            0);
  Cursor c;
  c.declare("SELECT gal, id FROM amounts ORDER BY gal");
  c.open();
  Decimal<13, 2> gal;
  SmallInt id;
  ASSERT_EQ(c.try_fetch(into(gal, id)), 0);
  EXPECT_EQ(gal.to_text(), "2.50");
  EXPECT_EQ(c.try_fetch(into(gal, id)), err::kSmallIntRange);
  EXPECT_EQ(gal.to_text(), "2.50") << "no target of the row is touched";
  EXPECT_EQ(id.get(), 1);
  ASSERT_EQ(c.try_fetch(into(gal, id)), 0);
  EXPECT_EQ(gal.to_text(), "4.25");
  EXPECT_EQ(id.get(), 3);
}

TEST_P(Sql, MoreTargetsThanColumnsIsAnError) {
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

TEST_P(Sql, MatchesBoundAndLiteral) {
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

TEST_P(Sql, SeveralRowsInASingleRowSelect) {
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

TEST_P(Sql, StatementRunPerRowIsPreparedOnce) {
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

TEST_P(Sql, BlendCheckInsideTheCursorLoop) {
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

TEST_P(Sql, ScrollCursorMovesBothWaysAndKeepsItsPlaceAtTheEnds) {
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
      {-1, kNotFound, 0},
      {0, kNotFound, 0},
      {1, 0, 10},
      {1, 0, 20},
      {1, 0, 30},
      {1, kNotFound, 30},
      {1, kNotFound, 30},
      {0, 0, 30},
      {-1, 0, 20},
      {-1, 0, 10},
      {-1, kNotFound, 10},
      {0, 0, 10},
      {1, 0, 20},
      // Moves of several rows land only when every row is there.
      {2, kNotFound, 20},
      {-1, 0, 10},
      {2, 0, 30},
      {-2, 0, 10},
      {-2, kNotFound, 10},
      {1, 0, 20},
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

TEST_P(Sql, ScrollCursorLeftOpenDoesNotBlockOtherUsersAndShowsTheirSaves) {
  for (int i = 1; i <= 4; ++i) add_pump(1, i, "REG", "pump");
  ScrollCursor c;
  c.declare("select pc, num, descr from pump order by pc, num");
  c.open();
  SmallInt pc, n;
  Char<30> d;
  auto row = into(pc, n, d);
  auto at = [&] { return pc.to_text() + "/" + n.to_text() + " " + d.clipped(); };
  ASSERT_EQ(c.fetch_relative(1, row), 0);
  EXPECT_EQ(at(), "1/1 pump");
  EXPECT_EQ(backend().rows_buffered(), 0) << "the cursor holds no rows while the user looks";

  // While the user looks at the first pump, someone else saves: nothing waits
  // for the cursor. The cursor stays open through the saves, so a save that
  // waited for it would wait out its bound and fail; the bound of a second
  // counts only time spent waiting for a lock, which a loaded machine does
  // not add to.
  std::unique_ptr<sql::Backend> other;
  {
    LockWaitWatch watch(std::chrono::milliseconds(1000));
    other = other_user();  // the bound takes effect at the connect
  }
  ASSERT_NE(other, nullptr);
  for (const char* text : {"INSERT INTO pump VALUES (2, 1, 'REG', 'theirs')",
                           "UPDATE pump SET descr = 'changed' WHERE pc = 1 AND num = 1",
                           "DELETE FROM pump WHERE pc = 1 AND num = 3"})
    EXPECT_EQ(run(*other, text), 0) << text << ": " << other->last_message();

  // The current row read again is the row as it is now, and each move finds
  // the rows as they are now.
  ASSERT_EQ(c.fetch_relative(0, row), 0);
  EXPECT_EQ(at(), "1/1 changed");
  // {move, status, the row afterwards}
  const std::tuple<int, Status, const char*> moves[] = {
      {1, 0, "1/2 pump"},           {1, 0, "1/4 pump"},  {1, 0, "2/1 theirs"},
      {1, kNotFound, "2/1 theirs"}, {-1, 0, "1/4 pump"}, {1, 0, "2/1 theirs"},
  };
  for (const auto& [move, expected, shown] : moves) {
    EXPECT_EQ(c.try_fetch_relative(move, row), expected) << move << " to " << shown;
    EXPECT_EQ(at(), shown);
  }
  // The row under the cursor deleted: read again it is not there (the
  // targets keep the row as it was), and the moves go on from where it stood.
  EXPECT_EQ(run(*other, "DELETE FROM pump WHERE pc = 2"), 0);
  EXPECT_EQ(run(*other, "INSERT INTO pump VALUES (3, 1, 'REG', 'after')"), 0);
  EXPECT_EQ(c.try_fetch_relative(0, row), kNotFound);
  EXPECT_EQ(at(), "2/1 theirs");
  ASSERT_EQ(c.fetch_relative(1, row), 0);
  EXPECT_EQ(at(), "3/1 after");
  ASSERT_EQ(c.fetch_relative(-1, row), 0);
  EXPECT_EQ(at(), "1/4 pump");
}

TEST_P(Sql, ScrollCursorOfAStatementWithoutAKeyOrderIsRefused) {
  add_pump(1, 1, "REG", "pump");
  FaultTrap trap;
  ScrollCursor c;
  c.declare("select num, descr from pump order by upper(descr)");
  int line = __LINE__ + 2;
  try {
    c.open();
    FAIL() << "a scroll cursor without an order by a key";
  } catch (const FaultException& e) {
    EXPECT_EQ(e.fault.code, err::kCursorState);
    EXPECT_EQ(e.fault.line, line);
    EXPECT_NE(e.fault.message.find("ORDER BY"), std::string::npos) << e.fault.message;
  }
  EXPECT_FALSE(c.is_open());
  // A NULL in the key of a row leaves no place to move from.
  ASSERT_EQ(try_execute("DELETE FROM pump"), 0);
  ASSERT_EQ(try_execute("INSERT INTO pump (pc, num, cls) VALUES (1, 2, NULL)"), 0);
  c.declare("select num, upper(cls) uc from pump order by uc, num");
  c.open();
  SmallInt n;
  Char<5> cls;
  EXPECT_EQ(c.try_fetch_relative(1, into(n, cls)), err::kCursorState);
}

TEST_P(Sql, FetchWithoutOpenIsAnError) {
  Cursor c;
  SmallInt n;
  EXPECT_EQ(c.try_fetch(into(n)), err::kCursorState);
  EXPECT_EQ(c.try_open(), err::kCursorState);
  ScrollCursor s;
  EXPECT_EQ(s.try_fetch_relative(1, into(n)), err::kCursorState);
}

// --- errors ----------------------------------------------------------------------

TEST_P(Sql, DatabaseErrorsHaveTheirStatusAndMessage) {
  add_pump(1, 1, "REG", "pump");
  struct Case {
    const char* text;
    Status code;
    const char* sqlite;    // the message on SQLite
    const char* postgres;  // and on PostgreSQL
  };
  const Case cases[] = {
      {"INSERT INTO pump VALUES (1, 1, 'X', 'again')", err::kUnique,
       "UNIQUE constraint failed: pump.pc, pump.num",
       "duplicate key value violates unique constraint \"pump_pkey\" "
       "(Key (pc, num)=(1, 1) already exists.)"},
      {"INSERT INTO pump (pc, cls) VALUES (3, 'X')", err::kNotNull,
       "NOT NULL constraint failed: pump.num",
       "null value in column \"num\" of relation \"pump\" violates not-null constraint "
       "(Failing row contains (3, null, X    , null).)"},
      {"SELECT * FROM rs_pump", err::kNoTable, "no such table: rs_pump",
       "relation \"rs_pump\" does not exist"},
      {"SELECT rspf_blend FROM pump", err::kNoColumn, "no such column: rspf_blend",
       "column \"rspf_blend\" does not exist"},
      {"SELEC num FROM pump", err::kSyntax, "near \"SELEC\": syntax error",
       "syntax error at or near \"SELEC\""},
      {"DELETE FROM pump; DROP TABLE pump", err::kSyntax, "Only one statement can be run at a time",
       "cannot insert multiple commands into a prepared statement"},
      {"INSERT INTO checked VALUES (0)", err::kConstraint, "CHECK constraint failed: n > 0",
       "new row for relation \"checked\" violates check constraint \"checked_n_check\" "
       "(Failing row contains (0).)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(try_execute(c.text), c.code) << c.text;
    EXPECT_EQ(sqlca.sqlcode, c.code);
    EXPECT_EQ(status, c.code);
    EXPECT_EQ(sqlca.sqlerrm, postgres() ? c.postgres : c.sqlite);
  }
  EXPECT_TRUE(backend().table_exists("pump"));
  EXPECT_EQ(nums("SELECT num FROM pump"), std::vector<int>{1}) << "nothing was run";
  // A script runs all or nothing: no half-loaded data set.
  EXPECT_EQ(backend().exec_script("INSERT INTO pump VALUES (5, 5, 'A', 'a');\n"
                                  "INSERT INTO nope VALUES (1);"),
            err::kNoTable);
  EXPECT_EQ(backend().last_message(),
            postgres() ? "relation \"nope\" does not exist" : "no such table: nope");
  EXPECT_EQ(nums("SELECT num FROM pump"), std::vector<int>{1});
  // The next statement that succeeds clears the outcome.
  EXPECT_EQ(try_execute("DELETE FROM pump WHERE num = 7"), 0);
  EXPECT_EQ(sqlca.sqlcode, 0);
  EXPECT_TRUE(sqlca.sqlerrm.empty());
}

// A write the database refuses to this user: in a read snapshot, and on
// PostgreSQL to a role without the right. (A read-only SQLite file: below.)
TEST_P(Sql, WritesTheDatabaseTakesFromNoOneAreRefusedByName) {
  add_pump(1, 1, "REG", "pump");
  {
    ReadSnapshot snapshot;
    EXPECT_EQ(try_execute("DELETE FROM pump"), err::kReadOnly);
    EXPECT_EQ(sqlca.sqlerrm, postgres() ? "cannot execute DELETE in a read-only transaction"
                                        : "attempt to write a readonly database");
  }
  EXPECT_EQ(nums("SELECT num FROM pump"), std::vector<int>{1});
  if (!postgres()) return;
  // A role that may read the pumps and nothing else; the session takes it
  // on, as a login of that role would have it.
  const std::string role = "dunmaris_reader_" + std::to_string(::getpid());
  ASSERT_EQ(backend().exec_script("CREATE ROLE " + role + " NOLOGIN; GRANT SELECT ON pump TO " +
                                  role + "; SET ROLE " + role),
            0)
      << backend().last_message();
  struct DropRole {
    std::string role;
    ~DropRole() {
      (void)backend().exec_script("RESET ROLE; DROP OWNED BY " + role + "; DROP ROLE " + role);
    }
  } drop{role};
  EXPECT_EQ(nums("SELECT num FROM pump"), std::vector<int>{1});
  const char* const writes[] = {
      "INSERT INTO pump VALUES (1, 2, 'REG', 'b')",
      "UPDATE pump SET descr = 'x'",
      "DELETE FROM pump",
      "SELECT num FROM pump FOR UPDATE",
  };
  for (const char* w : writes) {
    EXPECT_EQ(try_execute(w), err::kNoPermission) << w;
    EXPECT_EQ(sqlca.sqlerrm, "permission denied for table pump") << w;
  }
}

TEST_P(Sql, UncheckedErrorEndsTheProgramAtTheCallersLine) {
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
    EXPECT_EQ(e.fault.message, postgres()
                                   ? "duplicate key value violates unique constraint \"pump_pkey\" "
                                     "(Key (pc, num)=(1, 1) already exists.)"
                                   : "UNIQUE constraint failed: pump.pc, pump.num");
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

TEST_P(Sql, SecondUserWaitsForTheLockInsteadOfFailing) {
  LockWaitWatch watch(kLongWait);
  db_.connect();  // the bound takes effect at the connect
  auto other = other_user();
  ASSERT_NE(other, nullptr);
  // The other user's transaction holds the table's write lock.
  ASSERT_NO_FATAL_FAILURE(other_holds_the_table(*other));
  // It commits once our insert has waited for it a second.
  Holder holder(*other, "COMMIT", &watch);
  Status s = try_execute("INSERT INTO pump VALUES (1, 2, 'REG', 'ours')");
  holder.join();
  EXPECT_EQ(s, 0) << sqlca.sqlerrm;
  EXPECT_EQ(watch.told(), (std::vector<bool>{true, false})) << "it waited, and the wait ended";
  EXPECT_EQ(nums("SELECT num FROM pump ORDER BY num"), (std::vector<int>{1, 2}));

  if (postgres()) {
    // A session told not to wait long gets the lock's status.
    for (const std::string& text : table_lock())
      ASSERT_EQ(run(*other, text), 0) << other->last_message();
    ASSERT_EQ(try_execute("SET lock_timeout = '100ms'"), 0) << sqlca.sqlerrm;
    EXPECT_EQ(try_execute("INSERT INTO pump VALUES (1, 3, 'REG', 'ours')"), err::kLocked);
    EXPECT_EQ(sqlca.sqlerrm, "canceling statement due to lock timeout");
    EXPECT_EQ(run(*other, "ROLLBACK"), 0);
  }
}

// The notice of a wait runs the program's own code (the screen's message
// line). When that code stops the program, by the standard error check or
// an exception, the stop comes out of the statement that waited, through
// none of the database library's frames, and the connection goes on: the
// next statement waits, is told of its wait, and runs.
TEST_P(Sql, ANoticeThatStopsTheProgramLeavesTheConnectionWorking) {
  if (postgres())
    GTEST_SKIP() << "on PostgreSQL the statement goes on running on the server after such a "
                    "stop, and the connection's next statement finds it in progress";
  LockWaitWatch watch(kLongWait);
  db_.connect();  // the bound takes effect at the connect
  auto other = other_user();
  ASSERT_NE(other, nullptr);
  ASSERT_NO_FATAL_FAILURE(other_holds_the_table(*other));
  {
    FaultTrap trap;
    auto watching = on_lock_wait([](bool waiting) {
      if (waiting && !other_users_statement) fatal(err::kOther, "The terminal closed");
    });
    bool stopped = false;
    try {
      (void)try_execute("INSERT INTO pump VALUES (1, 2, 'REG', 'ours')");
    } catch (const FaultException& e) {
      stopped = true;
      EXPECT_EQ(e.fault.message, "The terminal closed");
    }
    EXPECT_TRUE(stopped) << "the statement did not wait, or its notice did not stop it";
    on_lock_wait(std::move(watching));
  }
  EXPECT_EQ(watch.told(), std::vector<bool>{});
  // The lock is still held: the next statement waits for it, and the other
  // user commits once it is told so.
  Holder holder(*other, "COMMIT", &watch);
  Status s = try_execute("INSERT INTO pump VALUES (1, 3, 'REG', 'ours')");
  holder.join();
  EXPECT_EQ(s, 0) << sqlca.sqlerrm;
  EXPECT_EQ(watch.told(), (std::vector<bool>{true, false}));
  EXPECT_EQ(nums("SELECT num FROM pump ORDER BY num"), (std::vector<int>{1, 3}));
}

// Each wait here is settled by events, not by a race of sleeps: the holder
// holds until after a wait that must time out, and lets go on the notice of
// a wait that must end by its release. Times are checked only from below
// (a loaded machine makes waits longer, never shorter), but for the one
// upper bound the bound itself is the point of.
TEST_P(Sql, WaitsForAnotherUsersLockAreBoundedAndTold) {
  LockWaitWatch watch(kShortWait);
  db_.connect();  // the bound takes effect at the connect
  add_pump(1, 1, "REG", "pump");
  auto other = other_user();
  ASSERT_NE(other, nullptr);
  // The other user's transaction holds the write lock of pump 1/1.
  const std::vector<std::string> lock =
      postgres()
          ? std::vector<std::string>{"BEGIN", "UPDATE pump SET descr = 'theirs' WHERE num = 1"}
          : std::vector<std::string>{"BEGIN IMMEDIATE",
                                     "UPDATE pump SET descr = 'theirs' WHERE num = 1"};
  for (const std::string& text : lock) ASSERT_EQ(run(*other, text), 0) << other->last_message();
  Holder holding(*other, "ROLLBACK");

  // Readers do not wait for the writer, and see the state before its write:
  // the lock is held throughout, so a reader that waited for it would time
  // out, and be told of its wait first.
  Char<30> d;
  ASSERT_EQ(try_select_one("SELECT descr FROM pump WHERE num = 1", {}, into(d)), 0)
      << sqlca.sqlerrm;
  EXPECT_EQ(d.clipped(), "pump");
  EXPECT_EQ(watch.told(), std::vector<bool>{});

  // A lock held past the bound: the statement gives up with the lock's
  // status, the same on both backends, and the notice ends. It gave up while
  // the lock was still held; and at the bound it was given, not at some
  // other one: 5 s above the bound is more than a loaded machine adds to a
  // wait, and less than the 10 s of the default bound.
  Clock::time_point start = Clock::now();
  EXPECT_EQ(try_execute("UPDATE pump SET descr = 'lost' WHERE num = 1"), err::kLocked);
  double waited = seconds_since(start);
  EXPECT_GE(waited, 0.95 * std::chrono::duration<double>(kShortWait).count());
  EXPECT_LT(waited, std::chrono::duration<double>(kShortWait).count() + 5.0) << "the bound holds";
  EXPECT_EQ(watch.told(), (std::vector<bool>{true, false}));
  // A write transaction that cannot have the lock, tested by the caller.
  {
    Transaction t(try_begin);
    if (postgres()) {
      // The server's transaction begins at once; the row's lock is what waits.
      ASSERT_TRUE(t.active());
      EXPECT_EQ(try_select_one("SELECT descr FROM pump WHERE num = 1 FOR UPDATE", {}, into(d)),
                err::kLocked);
    } else {
      EXPECT_FALSE(t.active());
      EXPECT_EQ(sqlca.sqlcode, err::kLocked);
    }
  }
  watch.told();
  holding.join();
  ASSERT_EQ(select_one("SELECT descr FROM pump WHERE num = 1", {}, into(d)), 0);
  EXPECT_EQ(d.clipped(), "pump");

  // A writer that gets the lock after a wait of more than a second: told
  // when the second is over, and again when the wait ends. The holder lets
  // go on the first notice, so a notice given before the second was over
  // would show as a wait shorter than a second.
  set_lock_wait_limit(kLongWait);
  db_.connect();
  Status s = 0;
  for (const std::string& text : lock) ASSERT_EQ(run(*other, text), 0) << other->last_message();
  {
    Holder holder(*other, "COMMIT", &watch);
    start = Clock::now();
    s = try_execute("UPDATE pump SET descr = 'ours' WHERE num = 1");
    waited = seconds_since(start);
  }
  EXPECT_EQ(s, 0) << sqlca.sqlerrm;
  EXPECT_GE(waited, 0.95);
  EXPECT_EQ(watch.told(), (std::vector<bool>{true, false}));
  ASSERT_EQ(select_one("SELECT descr FROM pump WHERE num = 1", {}, into(d)), 0);
  EXPECT_EQ(d.clipped(), "ours");

  // A wait that a short write does not reach a second of: nothing is told.
  // Whether it stayed under the second is measured around the statement,
  // which holds the wait; on a machine so loaded that it did not, there is
  // nothing to check.
  for (const std::string& text : lock) ASSERT_EQ(run(*other, text), 0) << other->last_message();
  std::thread holder([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(run(*other, "COMMIT"), 0) << other->last_message();
  });
  start = Clock::now();
  EXPECT_EQ(try_execute("UPDATE pump SET descr = 'ours again' WHERE num = 1"), 0) << sqlca.sqlerrm;
  waited = seconds_since(start);
  holder.join();
  std::vector<bool> told = watch.told();
  if (waited < std::chrono::duration<double>(sql::kLockWaitNotice).count()) {
    EXPECT_EQ(told, std::vector<bool>{}) << "a wait of " << waited << " s";
  }
  ASSERT_EQ(select_one("SELECT descr FROM pump WHERE num = 1", {}, into(d)), 0);
  EXPECT_EQ(d.clipped(), "ours again");
}

// A report runs in one snapshot of the database while other users save: the
// snapshot's reads, cursors among them, all see the state of its start, and
// no writer waits for it. The snapshot stays open, its cursor part read,
// until every save is done, so a save that waited for the report would wait
// for ever; the other user's bound of a second turns that into a failed
// save. The bound counts only time spent waiting for a lock: a loaded
// machine makes the saves slower, but never makes one fail.
TEST_P(Sql, ReadSnapshotSeesOneStateWhileOthersSave) {
  LockWaitWatch watch(std::chrono::milliseconds(1000));
  db_.connect();
  constexpr int kRows = 3000;
  constexpr int kSaves = 20;
  {
    Transaction load;
    for (int i = 1; i <= kRows; ++i) add_pump(1, i, "REG", "pump");
    load.commit();
  }
  auto other = other_user();
  ASSERT_NE(other, nullptr);
  Integer count;
  {
    ReadSnapshot snapshot;
    Cursor c;
    c.declare("SELECT num FROM pump ORDER BY num");
    SmallInt n;
    c.open();
    ASSERT_EQ(c.fetch(into(n)), 0);

    // While the report reads, another user saves pump after pump: the first
    // half while the report stands still on its first row, the rest while
    // it reads on.
    std::atomic<int> saved = 0;
    std::atomic<bool> done = false;
    std::thread writer([&] {
      for (int i = 1; i <= kSaves; ++i) {
        Status s =
            run(*other, "INSERT INTO pump VALUES (2, " + std::to_string(i) + ", 'REG', 'x')");
        if (s < 0) break;
        ++saved;
      }
      done = true;
    });
    while (!done && saved < kSaves / 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int rows = 1;
    while (c.fetch(into(n)) == 0) {
      ++rows;
      if (!done) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    writer.join();
    EXPECT_EQ(saved, kSaves) << "a save waited for the report's read: " << other->last_message();
    EXPECT_EQ(rows, kRows) << "the rows of the snapshot's start";

    // Every read of the snapshot sees that same state: a single-row select,
    // a cursor opened after the saves, a nested snapshot.
    ASSERT_EQ(select_one("SELECT COUNT(*) FROM pump", {}, into(count)), 0);
    EXPECT_EQ(count.get(), kRows);
    EXPECT_EQ(nums("SELECT num FROM pump WHERE pc = 2").size(), 0u);
    {
      ReadSnapshot inner;
      ASSERT_EQ(select_one("SELECT COUNT(*) FROM pump", {}, into(count)), 0);
      EXPECT_EQ(count.get(), kRows);
    }
    ASSERT_EQ(select_one("SELECT COUNT(*) FROM pump WHERE pc = 2", {}, into(count)), 0);
    EXPECT_EQ(count.get(), 0) << "the inner snapshot's end is not the outer one's";

    // A snapshot only reads; on the server the refused write ends its reads.
    EXPECT_LT(try_execute("DELETE FROM pump WHERE num = 1"), 0);
    EXPECT_EQ(try_select_one("SELECT COUNT(*) FROM pump", {}, into(count)) < 0, postgres());
    // No write transaction inside it.
    FaultTrap trap;
    EXPECT_THROW(Transaction t, FaultException);
    EXPECT_EQ(sqlca.sqlcode, err::kCursorState);
  }
  // After it, the saves are there.
  ASSERT_EQ(select_one("SELECT COUNT(*) FROM pump", {}, into(count)), 0);
  EXPECT_EQ(count.get(), kRows + kSaves);
  EXPECT_EQ(try_execute("DELETE FROM pump WHERE pc = 2"), 0) << sqlca.sqlerrm;
  EXPECT_EQ(sqlca.sqlerrd2, kSaves);
}

// A clean-up after an error stop ends the transaction the stop left open:
// a write in it is undone, and the clean-up's own statements stand alone
// (a write transaction of their own included), on the server planned as
// outside a snapshot.
TEST_P(Sql, AnAbandonedTransactionLeavesTheStatementsAfterItAlone) {
  db_.connect();
  Integer count;
  {
    ReadSnapshot snapshot;
    ASSERT_EQ(select_one("SELECT COUNT(*) FROM pump", {}, into(count)), 0);
    abandon_transaction();
    Transaction write(try_begin);
    ASSERT_TRUE(write.active()) << sqlca.sqlerrm;
    add_pump(3, 1, "REG", "after the snapshot");
    EXPECT_EQ(write.try_commit(), 0) << sqlca.sqlerrm;
  }
  {
    Transaction half;
    add_pump(3, 2, "REG", "never");
    abandon_transaction();
    abandon_transaction();  // nothing open: nothing done
    EXPECT_EQ(try_execute("DELETE FROM pump WHERE num = 99"), 0) << sqlca.sqlerrm;
  }
  ASSERT_EQ(select_one("SELECT COUNT(*) FROM pump WHERE pc = 3", {}, into(count)), 0);
  EXPECT_EQ(count.get(), 1) << "the write of the abandoned transaction is undone";
  if (postgres()) {
    Char<5> setting;
    EXPECT_EQ(select_one("SELECT current_setting('enable_nestloop')", {}, into(setting)), 0);
    EXPECT_EQ(setting.clipped(), "on");
  }
}

// On the server a snapshot's statements are planned as reads of whole
// periods, without nested loops; the statements after it, and those of a
// write transaction, plan as before (a pump's single-row reads want them).
TEST_P(Sql, SnapshotPlansWithoutNestedLoopsForItsTimeOnly) {
  if (!postgres()) return;  // SQLite has only nested loops
  Char<5> setting;
  auto nested_loops = [&] {
    EXPECT_EQ(select_one("SELECT current_setting('enable_nestloop')", {}, into(setting)), 0);
    return setting.clipped();
  };
  EXPECT_EQ(nested_loops(), "on");
  {
    ReadSnapshot snapshot;
    EXPECT_EQ(nested_loops(), "off");
    {
      ReadSnapshot inner;  // joins it
      EXPECT_EQ(nested_loops(), "off");
    }
    EXPECT_EQ(nested_loops(), "off");
  }
  EXPECT_EQ(nested_loops(), "on");
  {
    Transaction t;
    EXPECT_EQ(nested_loops(), "on");
  }
}

TEST_P(Sql, TransactionCommitsOrRollsBackAsAWhole) {
  auto other = other_user();
  ASSERT_NE(other, nullptr);
  auto theirs = [&](const std::string& where) {
    // What another user sees: the count of pumps `where`.
    std::unique_ptr<sql::BackendStatement> st;
    std::string text = "SELECT COUNT(*) FROM pump WHERE " + where;
    EXPECT_EQ(other->prepare(sql::translate(text, other->dialect()), st), 0);
    std::unique_ptr<sql::BackendCursor> rows;
    EXPECT_EQ(st->open({}, rows, sql::Reading::Whole), 0);
    sql::Row row;
    EXPECT_EQ(rows->next(row), 0);
    return row.at(0).as_integer();
  };
  {
    Transaction t;
    add_pump(1, 1, "REG", "a");
    add_pump(1, 2, "REG", "b");
    EXPECT_EQ(nums("SELECT num FROM pump ORDER BY num"), (std::vector<int>{1, 2}))
        << "the transaction reads its own writes, cursors too";
    EXPECT_EQ(theirs("pc = 1"), 0) << "no other user sees them before the commit";
    EXPECT_EQ(t.commit(), 0);
    EXPECT_FALSE(t.active());
  }
  EXPECT_EQ(theirs("pc = 1"), 2);
  {
    Transaction t;
    add_pump(1, 3, "REG", "c");
    ASSERT_EQ(try_execute("DELETE FROM pump WHERE num = 1"), 0);
  }  // destroyed without a commit
  EXPECT_EQ(nums("SELECT num FROM pump ORDER BY num"), (std::vector<int>{1, 2}));
  {
    // An error spoils the whole transaction, on both backends.
    Transaction t;
    add_pump(1, 4, "REG", "d");
    EXPECT_EQ(try_execute("INSERT INTO pump VALUES (1, 1, 'X', 'again')"), err::kUnique);
    EXPECT_EQ(t.try_commit(), err::kUnique);
    EXPECT_NE(sqlca.sqlerrm.find("rolled back"), std::string::npos) << sqlca.sqlerrm;
  }
  EXPECT_EQ(nums("SELECT num FROM pump ORDER BY num"), (std::vector<int>{1, 2}));
  EXPECT_EQ(theirs("num = 4"), 0);
  {
    // One at a time; a commit with none open is an error.
    Transaction t;
    FaultTrap trap;
    int line = __LINE__ + 2;
    try {
      Transaction inner;
      FAIL() << "a transaction inside a transaction";
    } catch (const FaultException& e) {
      EXPECT_EQ(e.fault.code, err::kCursorState);
      EXPECT_EQ(e.fault.line, line);
    }
    EXPECT_EQ(t.try_commit(), 0);
    EXPECT_EQ(t.try_commit(), err::kCursorState);
  }
  // Disconnected under it: the object outlives its connection harmlessly.
  {
    Transaction t;
    add_pump(1, 5, "REG", "e");
    disconnect();
    db_.connect();
  }
  EXPECT_EQ(nums("SELECT num FROM pump ORDER BY num"), (std::vector<int>{1, 2}));
  Transaction after;
  EXPECT_TRUE(after.active()) << "a new transaction begins on the new connection";
}

// --- a report over many rows --------------------------------------------------------

// A month's report may run over a million rows: the cursor must hold a batch
// of them at a time, not the whole result, while the program runs its blend
// check for each row on the same connection.
TEST_P(Sql, ReportSizedCursorHoldsABatchNotTheResult) {
  add_pump(1, 1, "B05", "blend");
  constexpr long long kRows = 200000;
  Cursor c;
  c.declare(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
      "SELECT i, 'delivery ' || i FROM n");
  Integer limit = kRows, i;
  Char<20> text;
  SmallInt one = 1;
  long long rows = 0, sum = 0;
  long held = 0;  // the most rows the backend held at once
  int checks = 0;
  for (auto row : c.each(args(limit), into(i, text))) {
    ++rows;
    sum += i.get();
    held = std::max(held, backend().rows_buffered());
    if (i.get() % 1000 == 0 &&
        select_one("SELECT 1 FROM pump WHERE num = ? AND cls = 'B05'", args(one), {}) == 0)
      ++checks;
  }
  EXPECT_EQ(rows, kRows);
  EXPECT_EQ(sum, kRows * (kRows + 1) / 2);
  EXPECT_EQ(text.clipped(), "delivery 200000");
  EXPECT_EQ(checks, kRows / 1000);
  EXPECT_LE(held, 1000) << "rows held at once";
  // The server's rows come in batches that the counter sees; SQLite reads
  // each row from the file as it is stepped.
  if (postgres()) {
    EXPECT_GT(held, 0);
  }
  EXPECT_EQ(backend().rows_buffered(), 0) << "nothing is left over at the end";
}

// A report's cursor in its read snapshot, read while other statements run on
// the same connection between its rows: a single-row select every few rows
// and a whole second cursor midway. The server is asked for a cursor's next
// batch before the program has read the one it holds; whatever else the
// program sends in between, every row comes once and in order, and the
// snapshot's end while a batch is on its way ends the cursor cleanly.
TEST_P(Sql, ASnapshotsCursorReadsOnWhileOtherStatementsRunBetweenItsRows) {
  add_pump(1, 1, "B05", "blend");
  constexpr long long kRows = 5000;
  const char* numbers =
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
      "SELECT i FROM n ORDER BY i";
  Integer limit = kRows, i, j;
  SmallInt one = 1;
  Cursor c;
  {
    ReadSnapshot snapshot;
    Cursor inner;
    c.declare(numbers);
    inner.declare(numbers);
    long long rows = 0, expected = 1, checks = 0, inner_rows = 0;
    for (auto row : c.each(args(limit), into(i))) {
      ++rows;
      if (i.get() != expected++) break;
      if (i.get() % 97 == 0 &&
          select_one("SELECT 1 FROM pump WHERE num = ? AND cls = 'B05'", args(one), {}) == 0)
        ++checks;
      if (i.get() == 1234) {
        Integer small = 1200;
        for (auto r2 : inner.each(args(small), into(j))) ++inner_rows;
      }
    }
    EXPECT_EQ(rows, kRows);
    EXPECT_EQ(expected, kRows + 1) << "row " << rows << " was " << i.get();
    EXPECT_EQ(checks, kRows / 97);
    EXPECT_EQ(inner_rows, 1200);

    // Left midway, a batch on its way: the snapshot ends under it.
    c.open(args(limit));
    for (int k = 0; k < 700; ++k) ASSERT_EQ(c.fetch(into(i)), 0);
    EXPECT_EQ(i.get(), 700);
  }
  if (postgres()) {
    // On the server the cursor was the transaction's, and went with it.
    EXPECT_EQ(c.try_fetch(into(i)), err::kCursorState);
  }
  c.close();
  EXPECT_EQ(backend().rows_buffered(), 0) << "nothing is left over at the end";
  Integer count;
  ASSERT_EQ(select_one("SELECT COUNT(*) FROM pump", {}, into(count)), 0);
  EXPECT_EQ(count.get(), 1) << "the connection goes on after the snapshot";
}

INSTANTIATE_TEST_SUITE_P(Backends, Sql, testing::ValuesIn(testdb::backends()), testdb::param_name);

// --- two users writing pumps at once ----------------------------------------------

class PumpWriters : public testing::TestWithParam<Backend> {
 protected:
  testdb::TestDatabase db_{GetParam(), testdb::Contents::Schema};
};

// Two clerks save pumps at the same time, each statement standing alone:
// every insert lands, and every update of the one row both touch counts.
TEST_P(PumpWriters, NothingIsLost) {
  constexpr int kPumps = 100;
  SmallInt pc = 9, n = 1;
  Decimal<17, 2> zero = 0;
  std::string insert = "INSERT INTO rs_pump VALUES (?";
  for (int k = 1; k < 29; ++k) insert += ", ?";
  insert += ")";
  // The shared row: profit center 9, pump 1, its rolling gallons at 0.
  std::vector<Datum> shared(29);
  shared[0] = pc.datum();
  shared[1] = n.datum();
  shared[14] = zero.datum();
  {
    std::unique_ptr<sql::BackendStatement> st;
    ASSERT_EQ(backend().prepare(sql::translate(insert, backend().dialect()), st), 0);
    long touched = 0;
    ASSERT_EQ(st->execute(shared, touched), 0) << backend().last_message();
  }

  auto clerk = [&](int profit_center, std::string& failure) {
    Status s = 0;
    std::string message;
    auto b = sql::open_backend(db_.url(), "dunmaris", false, s, message);
    if (!b) {
      failure = message;
      return;
    }
    std::unique_ptr<sql::BackendStatement> add, bump;
    if (b->prepare(sql::translate(insert, b->dialect()), add) < 0 ||
        b->prepare(sql::translate("UPDATE rs_pump SET rspf_roll_gal = rspf_roll_gal + 1 "
                                  "WHERE rspf_prft_ctr = 9 AND rspf_pumpnum = 1",
                                  b->dialect()),
                   bump) < 0) {
      failure = b->last_message();
      return;
    }
    for (int k = 1; k <= kPumps; ++k) {
      std::vector<Datum> row(29);
      row[0] = Datum::integer(profit_center);
      row[1] = Datum::integer(k);
      row[2] = Datum::integer(1);
      row[8] = Datum::text("REG");
      row[16] = Datum::number(*Number::parse("1234.56"));
      long touched = 0;
      if (add->execute(row, touched) < 0 || bump->execute({}, touched) < 0 || touched != 1) {
        failure = b->last_message();
        return;
      }
    }
  };
  std::string failure1, failure2;
  std::thread first(clerk, 1, std::ref(failure1));
  std::thread second(clerk, 2, std::ref(failure2));
  first.join();
  second.join();
  EXPECT_EQ(failure1, "");
  EXPECT_EQ(failure2, "");

  Integer count;
  ASSERT_EQ(
      select_one("SELECT COUNT(*) FROM rs_pump WHERE rspf_prft_ctr IN (1, 2)", {}, into(count)), 0);
  EXPECT_EQ(count.get(), 2 * kPumps);
  Decimal<17, 2> rolled;
  ASSERT_EQ(
      select_one("SELECT rspf_roll_gal FROM rs_pump WHERE rspf_prft_ctr = 9", {}, into(rolled)), 0);
  EXPECT_EQ(rolled.to_text(), std::to_string(2 * kPumps) + ".00");
}

INSTANTIATE_TEST_SUITE_P(Backends, PumpWriters, testing::ValuesIn(testdb::backends()),
                         testdb::param_name);

// --- SQLite's files -----------------------------------------------------------------

class SqliteFile : public testing::Test {
 protected:
  void SetUp() override { db_.exec(kSchema); }
  testdb::TestDatabase db_{Backend::SQLite, testdb::Contents::Empty};
};

TEST_F(SqliteFile, FileThatIsNoDatabaseFailsAtConnect) {
  disconnect();
  std::string junk = db_.dir() + "/junk.db";
  FILE* f = fopen(junk.c_str(), "w");
  fputs("this is a delivery ticket, not a database\n", f);
  fclose(f);
  setenv("DATABASE_URL", junk.c_str(), 1);
  EXPECT_EQ(try_connect("dunmaris"), err::kConnect);
  EXPECT_NE(sqlca.sqlerrm.find("not a database"), std::string::npos) << sqlca.sqlerrm;
}

TEST_F(SqliteFile, ConnectPutsTheFileInWalJournalMode) {
  auto mode = [](const char* pragma) {
    std::unique_ptr<sql::BackendStatement> st;
    EXPECT_EQ(backend().prepare(sql::translate(pragma, sql::Dialect::SQLite), st), 0)
        << backend().last_message();
    std::unique_ptr<sql::BackendCursor> rows;
    EXPECT_EQ(st->open({}, rows), 0) << backend().last_message();
    sql::Row row;
    EXPECT_EQ(rows->next(row), 0);
    return row.empty() ? std::string() : row[0].as_text();
  };
  EXPECT_EQ(mode("PRAGMA journal_mode"), "wal");
  // A file another tool put back into SQLite's default mode is switched at
  // the next connect.
  EXPECT_EQ(mode("PRAGMA journal_mode = DELETE"), "delete");
  disconnect();
  db_.connect();
  EXPECT_EQ(mode("PRAGMA journal_mode"), "wal");
}

// A file its user may not write is opened to be read: a write in it, in a
// transaction or on its own, is refused by name.
TEST_F(SqliteFile, AReadOnlyFileIsReadAndRefusesWrites) {
  ASSERT_EQ(backend().exec_script("INSERT INTO pump VALUES (1, 1, 'REG', 'a')"), 0);
  testdb::ReadOnlyFile read_only(db_);
  SmallInt n;
  EXPECT_EQ(try_select_one("SELECT num FROM pump", {}, into(n)), 0) << sqlca.sqlerrm;
  EXPECT_EQ(n.get(), 1);
  EXPECT_EQ(try_execute("INSERT INTO pump VALUES (1, 2, 'REG', 'b')"), err::kReadOnly);
  EXPECT_EQ(sqlca.sqlerrm, "attempt to write a readonly database");
  Transaction t(try_begin);
  EXPECT_EQ(try_execute("DELETE FROM pump"), err::kReadOnly);
  EXPECT_EQ(t.try_commit(), err::kReadOnly);
  EXPECT_EQ(try_select_one("SELECT count(*) FROM pump", {}, into(n)), 0);
  EXPECT_EQ(n.get(), 1);
}

TEST_F(SqliteFile, RealsComeBackAsTheirShortestDecimal) {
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

}  // namespace
}  // namespace rt
