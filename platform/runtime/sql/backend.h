// The interface every database backend implements. Only the backend's own
// source file includes its client library's header (sqlite3.h, libpq-fe.h);
// programs and the rest of the runtime see this interface alone.
//
// Statements arrive here already translated for the backend (translate.h).
// Every call returns our status numbering (error/status.h): 0, 100 or a
// negative code, with the database's own message in last_message(). Each
// backend has one place that turns its native codes into ours.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "error/status.h"
#include "sql/conninfo.h"
#include "sql/translate.h"
#include "value/datum.h"

namespace rt::sql {

using Row = std::vector<Datum>;

// How an open reads its rows.
enum class Reading {
  // A batch at a time as the rows are fetched, for a cursor whose rows may be
  // many (a report over a month of deliveries). The backend may keep a read
  // open for it, apart from the connection's other statements.
  Stream,
  // All at once, the read ended before the first row is handed out: for
  // single-row selects and scroll cursors, which hold their rows themselves.
  Whole,
};

// An open result, read forwards one row at a time.
class BackendCursor {
 public:
  virtual ~BackendCursor() = default;
  // 0 with the row in `row`, 100 at the end, or an error.
  [[nodiscard]] virtual Status next(Row& row) = 0;
};

class BackendStatement {
 public:
  virtual ~BackendStatement() = default;
  // Runs a statement that gives rows, read as `how` says.
  [[nodiscard]] virtual Status open(const std::vector<Datum>& params,
                                    std::unique_ptr<BackendCursor>& out,
                                    Reading how = Reading::Stream) = 0;
  // Runs a statement without rows; `rows` receives the count touched.
  [[nodiscard]] virtual Status execute(const std::vector<Datum>& params, long& rows) = 0;
  virtual int column_count() const = 0;
  // The name of result column `i` (0-based) as the database gives it.
  virtual std::string column_name(int i) const = 0;
  // An SQL literal at or below every value but NULL of result column `i`,
  // for a backend whose planner must be shown where an ordered read of the
  // column starts before it reads the rows in the order of an index (see
  // keyset.h); empty when the backend needs none or cannot tell.
  virtual std::string lowest_value(int i) const = 0;
};

// What a transaction of the connection is for.
enum class TransactionKind {
  // Reads only, all of one consistent state of the database; other users
  // go on saving meanwhile.
  Snapshot,
  // Writes that stand or fall together; other writers wait for its end.
  Write,
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Dialect dialect() const = 0;
  // `sql` is in the backend's own dialect.
  [[nodiscard]] virtual Status prepare(const Translated& sql,
                                       std::unique_ptr<BackendStatement>& out) = 0;
  // Runs a schema script of several statements separated by ";", written in
  // portable SQL (CHAR(n), SMALLINT, INTEGER, DECIMAL(p,s), DATE, PRIMARY KEY,
  // CREATE INDEX). The backend adapts what it must (SQLite: CHAR columns
  // compare ignoring trailing blanks; PostgreSQL: CHAR columns sort by
  // character code, as on SQLite, whatever the server's locale).
  [[nodiscard]] virtual Status exec_script(const std::string& script) = 0;
  virtual bool table_exists(const std::string& table) = 0;
  // Begins a transaction on the connection: every statement and cursor that
  // runs until end() belongs to it. One at a time.
  [[nodiscard]] virtual Status begin(TransactionKind kind) = 0;
  // Commits (`commit` true) or rolls back the transaction begun. A commit of
  // a transaction that an error has spoilt rolls it back and fails.
  [[nodiscard]] virtual Status end(bool commit) = 0;
  virtual std::string last_message() const = 0;
  // Where the connection points, password masked.
  virtual std::string description() const = 0;
  // The user the database knows the connection by; empty for a database
  // without users of its own.
  virtual std::string user() const { return {}; }
  // Rows read from the database that the client holds and has not yet handed
  // out, over all open results: what open cursors cost in memory.
  virtual long rows_buffered() const = 0;
};

// How long a statement waits for another user's lock before it gives up
// with err::kLocked: the same bound on every backend. Read when a connection
// is opened.
std::chrono::milliseconds lock_wait_limit();
// A backend calls this when a statement has waited a second for another
// user's lock (`waiting` true), and again when that wait is over.
void lock_wait_notice(bool waiting);
// How long a wait lasts before lock_wait_notice(true).
constexpr std::chrono::milliseconds kLockWaitNotice{1000};

// Opens the backend for `url`: "sqlite:<path>", a plain path, a
// "postgresql://..." / "postgres://..." URI or libpq's key=value form
// (sql/conninfo.h; one that names no database opens `database`). On failure
// returns nullptr with the status and a message that never shows a
// password.
std::unique_ptr<Backend> open_backend(const std::string& url, const std::string& database,
                                      bool create, Status& status, std::string& message);

// Backend factories (each in its own source file).
std::unique_ptr<Backend> open_sqlite(const std::string& path, bool create, Status& status,
                                     std::string& message);
std::unique_ptr<Backend> open_postgres(const std::string& url, const std::string& database,
                                       Status& status, std::string& message);

// The PostgreSQL backend loads its client library, libpq.so.5, at the first
// PostgreSQL connection of the process (a program on SQLite never loads
// it). For tests of a library that cannot be loaded: the file to load
// instead. False, and nothing changed, once a library is loaded.
bool set_postgres_client_library(const std::string& file);

}  // namespace rt::sql
