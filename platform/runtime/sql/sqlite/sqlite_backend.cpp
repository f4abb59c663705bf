// The SQLite backend: a database file opened read-write, statements prepared
// with placeholders, rows streamed one step at a time, and the one place where
// SQLite's result codes become our status numbers (check()).
//
// How the suite's types live in SQLite:
// - CHAR values are bound without their trailing blanks, and schema scripts
//   give every CHAR(n) column COLLATE RTRIM, so `=`, IN, DISTINCT and ORDER BY
//   ignore trailing blanks as CHAR does, even for rows another tool wrote with
//   padding.
// - SMALLINT and INTEGER are 64-bit integers.
// - DECIMAL values that are whole (and fit 64 bits) are stored as integers and
//   are exact up to 18 digits. Fractional DECIMAL values are stored as REAL,
//   computed from the exact decimal text and read back through the shortest
//   text that gives the same double, so SQLite keeps a fractional DECIMAL to
//   15 significant digits: 1234.56 comes back as exactly 1234.56, and every
//   value a form field of the suite holds (gallons, dollars, prices) fits. The
//   target variable's own type then rounds to its scale, which also makes
//   SUM() over such values come out exact at the column's scale. A number
//   that a REAL would change (99999999999999.99, or a DECIMAL(19,2) total
//   with 17 whole digits) is refused with err::kDecimalRange rather than
//   stored as another: SQLite's DECIMAL columns turn even text into REAL, so
//   no storage keeps it exactly and still compares, sorts and sums as a
//   number.
// - DATE values are ISO text "yyyy-mm-dd", which sorts and compares right
//   with `between` and ORDER BY.
// - round(x, n) rounds the decimal a REAL stands for (its shortest text),
//   halves away from zero, as the value is rounded when it is read; it takes
//   the place of SQLite's own. A DECIMAL column that another program filled
//   with more decimals than its scale is compared at its scale as
//   ROUND(column, scale), as PostgreSQL, which rounds on insert, compares it.
//
// Several users of one file. The database runs in WAL journal mode (set on
// connect when the file is not in it yet): readers read the state of their
// start and never wait for a writer, and a writer never waits for readers,
// so a clerk saves a pump while a report reads the month. Writers wait for
// each other: a statement that finds the write lock taken waits for it,
// telling lock_wait_notice() after a second, and gives up at the bound of
// lock_wait_limit() with status err::kLocked.
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>
#include <utility>

#include "pattern/pattern.h"
#include "sql/backend.h"
#include "sql/tokens.h"
#include "value/value.h"

namespace rt::sql {
namespace {

constexpr const char* kMatchesFunction = "dunmaris_matches";

struct Stmt;

// The open database, shared by the backend and its statements so that a
// statement outliving the backend finds the connection closed, not freed.
struct Db {
  sqlite3* handle = nullptr;
  std::string path;
  std::string message;  // of the last error
  std::set<Stmt*> live;
  // Waits for another user's write lock (see busy_handler and waited()).
  std::chrono::milliseconds wait_limit{0};
  std::chrono::steady_clock::time_point wait_start;
  bool waiting = false;     // a wait is under way, over the calls that make it up
  bool may_return = false;  // the call under way may give up to tell of its wait and run again
  bool tell_due = false;    // it gave up for that
  bool wait_told = false;   // lock_wait_notice(true) was given for the current wait

  void close();
  ~Db() { close(); }
};

// SQLite calls this, inside its own call, while a lock it needs is taken;
// nonzero goes on waiting. Nothing of the program runs from here: once the
// wait has lasted a second, a call that may run again gives up instead
// (tell_due), and waited() tells of the wait outside the engine's call.
int busy_handler(void* arg, int count) {
  Db& db = *static_cast<Db*>(arg);
  auto now = std::chrono::steady_clock::now();
  if (!db.waiting) {
    db.waiting = true;
    db.wait_start = now;
  }
  auto waited = now - db.wait_start;
  if (waited >= db.wait_limit) return 0;
  if (db.may_return && !db.wait_told && waited >= kLockWaitNotice) {
    db.tell_due = true;
    return 0;
  }
  auto left = db.wait_limit - waited;
  std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
      left, std::chrono::milliseconds(count < 10 ? 1 : 10)));
  return 1;
}

// Runs `call`, one call into SQLite, for the wait it may make. A call that
// may run again (`may_return`: one that has done nothing yet when it finds
// the lock taken) comes back out once its wait has lasted a second; the
// wait is told of here, outside the engine, and the call runs again, the
// same wait going on towards its bound. The notice ends when the call is
// over. A notice that stops the program (an error stop, an exception)
// leaves through none of SQLite's frames, and the next call starts afresh.
template <class Call>
int waited(Db& db, bool may_return, Call call) {
  struct Reset {
    Db& db;
    ~Reset() { db.may_return = db.tell_due = db.waiting = db.wait_told = false; }
  } reset{db};
  db.may_return = may_return;
  int rc = call();
  while (db.tell_due) {
    db.tell_due = false;
    lock_wait_notice(true);
    db.wait_told = true;
    rc = call();
  }
  if (db.wait_told) lock_wait_notice(false);
  return rc;
}

// sqlite3_step and sqlite3_exec under waited(). A step may run again when it
// is a statement's first (nothing of it has been handed out), an exec when
// it runs one statement.
int step(Db& db, sqlite3_stmt* st, bool first) {
  return waited(db, first, [&] { return sqlite3_step(st); });
}
int exec(Db& db, const char* sql, bool one_statement) {
  return waited(db, one_statement,
                [&] { return sqlite3_exec(db.handle, sql, nullptr, nullptr, nullptr); });
}

// One prepared statement. `busy` while a cursor or an execute is using it; a
// second concurrent use gets a private copy (see SqliteStatement::acquire).
struct Stmt {
  std::shared_ptr<Db> db;
  sqlite3_stmt* st = nullptr;
  bool busy = false;

  Stmt(std::shared_ptr<Db> d, sqlite3_stmt* s) : db(std::move(d)), st(s) { db->live.insert(this); }
  ~Stmt() {
    if (st) sqlite3_finalize(st);
    db->live.erase(this);
  }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
};

void Db::close() {
  for (Stmt* s : live) {
    sqlite3_finalize(s->st);
    s->st = nullptr;
  }
  live.clear();
  if (handle) sqlite3_close_v2(handle);
  handle = nullptr;
}

bool starts_with(std::string_view s, std::string_view p) {
  return s.substr(0, p.size()) == p;
}
bool contains(std::string_view s, std::string_view p) {
  return s.find(p) != std::string_view::npos;
}

Status map_code(int rc, std::string_view msg) {
  switch (rc) {
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
      return err::kUnique;
    case SQLITE_CONSTRAINT_NOTNULL:
      return err::kNotNull;
  }
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return err::kLocked;
    case SQLITE_CONSTRAINT:  // a CHECK, a foreign key, a trigger's RAISE
      return err::kConstraint;
    case SQLITE_READONLY:  // a read-only file, or a read snapshot
      return err::kReadOnly;
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return err::kNoPermission;
    case SQLITE_CANTOPEN:
    case SQLITE_NOTADB:
      return err::kConnect;
    case SQLITE_ERROR:
      if (starts_with(msg, "no such table")) return err::kNoTable;
      if (starts_with(msg, "no such column")) return err::kNoColumn;
      if (contains(msg, "syntax error") || contains(msg, "incomplete input") ||
          contains(msg, "unrecognized token"))
        return err::kSyntax;
      break;
  }
  return err::kOther;
}

// Our status for SQLite's result code `rc`; on an error the database's own
// message is kept for last_message().
Status check(Db& db, int rc) {
  if (rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE) return 0;
  db.message = db.handle ? sqlite3_errmsg(db.handle) : sqlite3_errstr(rc);
  return map_code(rc, db.message);
}

// An error of our own making (not one of SQLite's codes).
Status fail(Db& db, Status code, std::string message) {
  db.message = std::move(message);
  return code;
}

// The shortest text that reads back as `v` (what real_datum reads a REAL
// as), or "" for a value without one (not finite).
std::string shortest_text(double v) {
  char buf[400];  // the longest fixed form of a double is about 330 characters
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return r.ec == std::errc() && std::isfinite(v) ? std::string(buf, r.ptr) : std::string();
}

// The REAL nearest to `n`, read from its exact text.
double nearest_double(const Number& n) {
  std::string text = n.to_string();
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// The value of a placeholder: integers (and whole numbers that fit 64 bits)
// as INTEGER, other numbers as REAL when the REAL gives the number back
// exactly, dates as their ISO text, CHAR without its trailing blanks. A
// number that a REAL would change (more than 15 to 17 significant digits:
// 99999999999999.99 would come back as 99999999999999.98) is refused, so
// that it is never stored, or compared, as another number than it is.
Status bind_one(Db& db, sqlite3_stmt* st, int i, const Datum& d) {
  int rc = SQLITE_OK;
  if (d.is_null()) {
    rc = sqlite3_bind_null(st, i);
  } else if (d.is_integer()) {
    rc = sqlite3_bind_int64(st, i, d.as_integer());
  } else if (d.is_number()) {
    const Number& n = d.as_number();
    std::optional<long long> whole = n.is_integral() ? n.to_int64_truncated() : std::nullopt;
    if (whole) {
      rc = sqlite3_bind_int64(st, i, *whole);
    } else {
      double v = nearest_double(n);
      std::string back = shortest_text(v);
      auto read_back = back.empty() ? std::nullopt : Number::parse(back);
      if (!read_back || !(*read_back == n))
        return fail(db, err::kDecimalRange,
                    "SQLite cannot store " + n.to_string() +
                        " exactly: it keeps a DECIMAL to 15 significant digits" +
                        (back.empty() ? std::string() : " (it would read back as " + back + ")"));
      rc = sqlite3_bind_double(st, i, v);
    }
  } else {
    std::string text = d.is_date() ? d.as_date().iso() : rtrim_blanks(d.as_text());
    rc = sqlite3_bind_text(st, i, text.data(), int(text.size()), SQLITE_TRANSIENT);
  }
  return check(db, rc);
}

Status bind(Db& db, sqlite3_stmt* st, const std::vector<Datum>& params) {
  int n = sqlite3_bind_parameter_count(st);
  if (n != int(params.size()))
    return fail(db, err::kOther,
                "The statement has " + std::to_string(n) + " placeholders for " +
                    std::to_string(params.size()) + " values");
  for (int i = 0; i < n; ++i)
    if (Status s = bind_one(db, st, i + 1, params[i]); s < 0) return s;
  return 0;
}

// A REAL as the exact decimal of its shortest round-trip text.
Status real_datum(Db& db, double v, Datum& out) {
  std::string text = shortest_text(v);
  auto n = text.empty() ? std::nullopt : Number::parse(text);
  if (!n) return fail(db, err::kDecimalRange, "Number out of range: " + std::to_string(v));
  out = Datum::number(*n);
  return 0;
}

// Reads the current row into `row`, whose datums keep their storage from the
// row before.
Status read_row(Db& db, sqlite3_stmt* st, Row& row) {
  int n = sqlite3_column_count(st);
  row.resize(size_t(n));
  for (int i = 0; i < n; ++i) {
    Datum& d = row[size_t(i)];
    switch (sqlite3_column_type(st, i)) {
      case SQLITE_INTEGER:
        d = Datum::integer(sqlite3_column_int64(st, i));
        break;
      case SQLITE_FLOAT:
        if (Status s = real_datum(db, sqlite3_column_double(st, i), d); s < 0) return s;
        break;
      case SQLITE_NULL:
        d = Datum();
        break;
      default: {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        d.set_text(std::string_view(p ? p : "", size_t(sqlite3_column_bytes(st, i))));
      }
    }
  }
  return 0;
}

// Holds a statement for one run; resetting at the end ends SQLite's implicit
// read transaction at once, so no lock outlives the run.
class InUse {
 public:
  explicit InUse(std::shared_ptr<Stmt> s) : s_(std::move(s)) { s_->busy = true; }
  ~InUse() {
    if (s_->st) {
      sqlite3_reset(s_->st);
      sqlite3_clear_bindings(s_->st);
    }
    s_->busy = false;
  }
  InUse(const InUse&) = delete;
  InUse& operator=(const InUse&) = delete;
  Stmt& operator*() const { return *s_; }
  sqlite3_stmt* st() const { return s_->st; }

 private:
  std::shared_ptr<Stmt> s_;
};

class SqliteCursor : public BackendCursor {
 public:
  explicit SqliteCursor(std::shared_ptr<Stmt> s) : use_(std::move(s)) {}

  // The first step runs at open, so that an error (a lock, a constraint)
  // belongs to the open.
  Status start() {
    pending_ = step(*(*use_).db, use_.st(), true);
    if (pending_ == SQLITE_ROW || pending_ == SQLITE_DONE) return 0;
    return check(*(*use_).db, pending_);
  }

  Status next(Row& row) override {
    if (final_ != 0) return final_;
    Db& db = *(*use_).db;
    if (!use_.st())
      return final_ = fail(db, err::kNoConnection, "The database connection is closed");
    int rc = pending_ >= 0 ? pending_ : step(db, use_.st(), false);
    pending_ = -1;
    if (rc == SQLITE_ROW) return read_row(db, use_.st(), row);
    Status s = check(db, rc);
    sqlite3_reset(use_.st());
    return final_ = s < 0 ? s : kNotFound;
  }

 private:
  InUse use_;
  int pending_ = -1;  // result of a step taken but not yet handed out
  Status final_ = 0;  // 100 or the error, once the rows are over
};

class SqliteStatement : public BackendStatement {
 public:
  explicit SqliteStatement(std::shared_ptr<Stmt> s) : main_(std::move(s)) {}

  // Both readings step through the rows as they are fetched: SQLite reads
  // from the file under its own lock, which ends when the run is reset.
  Status open(const std::vector<Datum>& params, std::unique_ptr<BackendCursor>& out,
              Reading /*how*/) override {
    std::shared_ptr<Stmt> s;
    if (Status r = acquire(s); r < 0) return r;
    auto cur = std::make_unique<SqliteCursor>(s);
    if (Status r = bind(*s->db, s->st, params); r < 0) return r;
    if (Status r = cur->start(); r < 0) return r;
    out = std::move(cur);
    return 0;
  }

  Status execute(const std::vector<Datum>& params, long& rows) override {
    std::shared_ptr<Stmt> s;
    if (Status r = acquire(s); r < 0) return r;
    InUse use(s);
    if (Status r = bind(*s->db, s->st, params); r < 0) return r;
    int rc;
    bool first = true;
    while ((rc = step(*s->db, s->st, std::exchange(first, false))) == SQLITE_ROW) {
    }
    if (Status r = check(*s->db, rc); r < 0) return r;
    rows = long(sqlite3_changes64(s->db->handle));
    return 0;
  }

  int column_count() const override { return main_->st ? sqlite3_column_count(main_->st) : 0; }
  std::string column_name(int i) const override {
    const char* n = main_->st ? sqlite3_column_name(main_->st, i) : nullptr;
    return n ? n : "";
  }
  // With ANALYZE's statistics SQLite's planner reads "... ORDER BY key
  // LIMIT 1" over a join in another order and sorts the whole result; a
  // range on the key's columns makes it read the key's index from the start.
  // By the column's declared type: numbers are at or above minus infinity,
  // text (and what text affinity makes of any value) at or above ''.
  std::string lowest_value(int i) const override {
    const char* d = main_->st ? sqlite3_column_decltype(main_->st, i) : nullptr;
    if (!d) return "";
    std::string type;
    for (const char* c = d; *c; ++c) type += char(std::toupper(static_cast<unsigned char>(*c)));
    if (contains(type, "CHAR") || contains(type, "CLOB") || contains(type, "TEXT")) return "''";
    if (contains(type, "INT") || contains(type, "DEC") || contains(type, "NUM") ||
        contains(type, "REAL") || contains(type, "FLOA") || contains(type, "DOUB"))
      return "-1e999";
    return "";  // a date (text, but not by its declared type) or a blob: no range
  }

 private:
  // The statement itself, or a private copy while a cursor still reads from
  // it (the same text opened twice, or run while its cursor is open).
  Status acquire(std::shared_ptr<Stmt>& out) {
    Db& db = *main_->db;
    if (!main_->st) return fail(db, err::kNoConnection, "The database connection is closed");
    if (!main_->busy) {
      out = main_;
      return 0;
    }
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v3(db.handle, sqlite3_sql(main_->st), -1, 0, &st, nullptr);
    if (rc != SQLITE_OK) return check(db, rc);
    out = std::make_shared<Stmt>(main_->db, st);
    return 0;
  }

  std::shared_ptr<Stmt> main_;
};

// Whether the script handles transactions itself (then it is not wrapped).
bool has_transaction_control(const std::string& script) {
  std::vector<Token> toks = tokenize(script);
  for (size_t i = 0; i < toks.size(); ++i) {
    if (!significant(toks[i]) || !statement_start(toks, i)) continue;
    for (std::string_view w : {"begin", "commit", "end", "rollback", "savepoint", "release"})
      if (is_word(toks[i], w)) return true;
  }
  return false;
}

class SqliteBackend : public Backend {
 public:
  explicit SqliteBackend(std::shared_ptr<Db> db) : db_(std::move(db)) {}
  ~SqliteBackend() override { db_->close(); }

  Dialect dialect() const override { return Dialect::SQLite; }

  Status prepare(const Translated& sql, std::unique_ptr<BackendStatement>& out) override {
    if (!db_->handle) return fail(*db_, err::kNoConnection, "The database connection is closed");
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(db_->handle, sql.text.c_str(), int(sql.text.size()),
                                SQLITE_PREPARE_PERSISTENT, &st, &tail);
    if (rc != SQLITE_OK) return check(*db_, rc);
    if (!st) return fail(*db_, err::kSyntax, "The statement is empty");
    auto stmt = std::make_shared<Stmt>(db_, st);
    // One statement per call: a second one behind a ";" is refused, not run.
    std::string_view rest(tail, sql.text.c_str() + sql.text.size() - tail);
    for (const Token& t : tokenize(rest))
      if (significant(t) && t.text != ";")
        return fail(*db_, err::kSyntax, "Only one statement can be run at a time");
    out = std::make_unique<SqliteStatement>(std::move(stmt));
    return 0;
  }

  Status exec_script(const std::string& script) override {
    if (!db_->handle) return fail(*db_, err::kNoConnection, "The database connection is closed");
    std::string text = with_char_collation(script, "RTRIM");
    // All or nothing, and one write to the file instead of one per statement.
    bool wrap = !has_transaction_control(text);
    if (wrap) exec(*db_, "SAVEPOINT dunmaris_script", true);
    int rc = exec(*db_, text.c_str(), false);
    Status s = check(*db_, rc);
    if (wrap) {
      if (s < 0) exec(*db_, "ROLLBACK TO dunmaris_script", true);
      exec(*db_, "RELEASE dunmaris_script", true);
    }
    return s;
  }

  Status begin(TransactionKind kind) override {
    if (!db_->handle) return fail(*db_, err::kNoConnection, "The database connection is closed");
    if (kind == TransactionKind::Write) {
      // The write lock at once, so that what the transaction reads before it
      // writes stays so until its commit.
      return check(*db_, exec(*db_, "BEGIN IMMEDIATE", true));
    }
    // A read transaction begins at its first read: read now, so that the
    // snapshot is the state at the begin. query_only makes a write in it fail
    // as it does on a server's read-only transaction.
    if (Status s = check(*db_, exec(*db_, "BEGIN", true)); s < 0) return s;
    int rc = exec(*db_, "PRAGMA query_only = 1", true);
    if (rc == SQLITE_OK) rc = exec(*db_, "SELECT count(*) FROM sqlite_master", true);
    if (Status s = check(*db_, rc); s < 0) {
      exec(*db_, "ROLLBACK", true);
      exec(*db_, "PRAGMA query_only = 0", true);
      return s;
    }
    snapshot_ = true;
    return 0;
  }

  Status end(bool commit) override {
    if (!db_->handle) return fail(*db_, err::kNoConnection, "The database connection is closed");
    Status s = 0;
    if (sqlite3_get_autocommit(db_->handle) == 0) {
      s = commit ? check(*db_, exec(*db_, "COMMIT", true)) : 0;
      // A commit that failed leaves nothing half done behind it.
      if (!commit || s < 0) exec(*db_, "ROLLBACK", true);
    }
    if (snapshot_) exec(*db_, "PRAGMA query_only = 0", true);
    snapshot_ = false;
    return s;
  }

  bool table_exists(const std::string& table) override {
    if (!db_->handle) return false;
    sqlite3_stmt* st = nullptr;
    const char* q =
        "SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE";
    if (sqlite3_prepare_v2(db_->handle, q, -1, &st, nullptr) != SQLITE_OK) return false;
    sqlite3_bind_text(st, 1, table.data(), int(table.size()), SQLITE_TRANSIENT);
    bool found = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    return found;
  }

  std::string last_message() const override { return db_->message; }
  std::string description() const override { return "sqlite:" + mask_url(db_->path); }
  // Each step reads the next row from the file; no result is held apart.
  long rows_buffered() const override { return 0; }

 private:
  std::shared_ptr<Db> db_;
  bool snapshot_ = false;  // the transaction open is a read snapshot
};

// The database's journal mode, as "PRAGMA journal_mode" gives it.
std::string journal_mode(Db& db, const char* pragma) {
  sqlite3_stmt* st = nullptr;
  std::string mode;
  if (sqlite3_prepare_v2(db.handle, pragma, -1, &st, nullptr) == SQLITE_OK &&
      step(db, st, true) == SQLITE_ROW) {
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    mode = p ? p : "";
  }
  sqlite3_finalize(st);
  return mode;
}

// round(x, n): x rounded to n decimals (none below 0), halves away from
// zero, as the decimal that x stands for, the way a DECIMAL is rounded when
// it is read: a REAL is taken as its shortest round-trip text. In the place
// of SQLite's own, so that what a select compares at a column's scale
// (ROUND(x, 2)) is what the program reads, whatever SQLite's version does
// with the binary fraction, and a select keeps the rows PostgreSQL keeps,
// which rounds on insert. NULL gives NULL; an integer stays as it is.
void round_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const int type = sqlite3_value_numeric_type(argv[0]);
  if (type == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  if (type == SQLITE_INTEGER) {
    sqlite3_result_value(ctx, argv[0]);
    return;
  }
  const int scale = std::clamp(sqlite3_value_int(argv[1]), 0, 30);
  const double v = sqlite3_value_double(argv[0]);
  // The common case at once: a REAL that is the nearest to a number of at
  // most `scale` decimals (what this program stores) stands for that number,
  // which keeps its value. Below 10^13 such a number has at most 15 digits
  // and comes back from its REAL as itself.
  if (scale <= 6 && std::fabs(v) < 1e13) {
    static constexpr double kPowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
    const double p = kPowers[scale];
    if (std::nearbyint(v * p) / p == v) {
      sqlite3_result_double(ctx, v);
      return;
    }
  }
  const std::string text = shortest_text(v);
  const auto n = text.empty() ? std::nullopt : Number::parse(text);
  if (!n) {
    sqlite3_result_double(ctx, v);  // an infinity or a number past 38 digits stays
    return;
  }
  sqlite3_result_double(ctx, nearest_double(n->rounded(scale)));
}

// dunmaris_matches(value, pattern): the `matches` operator. NULL on either
// side gives NULL, which a condition reads as false.
void matches_function(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  auto text = [](sqlite3_value* v) {
    auto p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return std::string_view(p ? p : "", sqlite3_value_bytes(v));
  };
  std::string value(text(argv[0]));
  sqlite3_result_int(ctx, Pattern(text(argv[1])).matches(value) ? 1 : 0);
}

}  // namespace

std::unique_ptr<Backend> open_sqlite(const std::string& path, bool create, Status& status,
                                     std::string& message) {
  status = 0;
  message.clear();
  auto refuse = [&](std::string why) -> std::unique_ptr<Backend> {
    status = err::kConnect;
    message = std::move(why);
    return nullptr;
  };
  if (path.empty()) return refuse("database not found: no path given");
  struct stat st;
  if (!create && ::stat(path.c_str(), &st) != 0)
    return refuse("database not found: " + path +
                  ": make one with dbinit (dbinit --demo for the demo data), or set "
                  "DATABASE_URL to where it is; see dbinit(1)");

  auto db = std::make_shared<Db>();
  db->path = path;
  // A connection is used by one thread alone: SQLite need not lock it around
  // every call (each column of each row read is a call).
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(path.c_str(), &db->handle, flags, nullptr);
  if (rc != SQLITE_OK)
    return refuse(path + ": " + (db->handle ? sqlite3_errmsg(db->handle) : sqlite3_errstr(rc)));
  sqlite3_extended_result_codes(db->handle, 1);
  db->wait_limit = lock_wait_limit();
  sqlite3_busy_handler(db->handle, busy_handler, db.get());
  rc = sqlite3_create_function_v2(db->handle, kMatchesFunction, 2,
                                  SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, matches_function,
                                  nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK)
    rc = sqlite3_create_function_v2(db->handle, "round", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                    nullptr, round_function, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return refuse(path + ": " + sqlite3_errmsg(db->handle));
  // Read the schema now, so that a file that is no database fails at connect
  // rather than at the program's first statement.
  rc = exec(*db, "SELECT count(*) FROM sqlite_master", true);
  if (rc != SQLITE_OK) return refuse(path + ": " + sqlite3_errmsg(db->handle));
  // WAL journal mode is a setting of the file: dbinit's connect sets it, and
  // every connect checks it, so that a file made or restored by another tool
  // is switched too. Without it a report's reads would hold off every clerk's
  // save until the report ends.
  if (journal_mode(*db, "PRAGMA journal_mode") != "wal" &&
      journal_mode(*db, "PRAGMA journal_mode = WAL") != "wal")
    return refuse(
        path + ": cannot switch the database to WAL journal mode: " + sqlite3_errmsg(db->handle));
  return std::make_unique<SqliteBackend>(std::move(db));
}

}  // namespace rt::sql
