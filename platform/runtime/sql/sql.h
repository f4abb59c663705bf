// The SQL layer as the programs see it: one current connection, statements
// written as the programs write them, `?` placeholders bound in order from
// rt values, and the outcome in `sqlca.sqlcode` and `status`.
//
//   rt::connect("dunmaris");
//   rt::select_one("SELECT prft_name  FROM sys_prft_ctr WHERE prft_ctr=? ",
//                  rt::args(pump.rspf_prft_ctr), rt::into(lv_desc));
//   if (rt::sqlca.sqlcode == rt::kNotFound) ...
//
//   rt::Cursor c_ws_purchase;
//   c_ws_purchase.declare(text);
//   for (auto row : c_ws_purchase.each(rt::args(...), rt::into(lv_rec))) {...}
//
// Every operation sets `sqlca.sqlcode` and `status`: 0, 100 (no row: the
// targets keep their values) or a negative error with the database's message
// in `sqlca.sqlerrm`. Operations run the standard error check themselves,
// so a negative status ends the program with the caller's module and line;
// the try_ forms leave the outcome to the caller, for the few statements a
// program tests itself.
//
// Statements are written in the suite's dialect (`matches` with "*", "?" and
// "[...]", `rs_pump.*`, `GROUP BY 1 HAVING`, inserts without a column list)
// and translated for the backend. CHAR values compare ignoring trailing
// blanks on every backend. A statement text run again is prepared only once.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>

#include "error/check.h"
#include "value/record.h"

namespace rt {

namespace sql {
class Backend;
class BackendStatement;
class BackendCursor;
}  // namespace sql

using Loc = std::source_location;

// What a single-row select does when several rows qualify.
enum class ManyRows {
  Error,  // status err::kManyRows, checked like any other error
  First,  // counts as found; the first row's values are taken
};

struct ConnectOptions {
  bool create = false;  // create the database (an SQLite file) when missing
};

// Opens database `name` where the setting DATABASE_URL points: a SQLite file
// path or "sqlite:" URI (default: "<name>.db" in the current directory), or a
// "postgresql://" URI (database `name` on that server when the URI names
// none). A failure goes to the standard error check.
void connect(std::string_view name, ConnectOptions opt = {}, Loc loc = Loc::current());
// The same, leaving the outcome to the caller (dbinit, tests).
[[nodiscard]] Status try_connect(std::string_view name, ConnectOptions opt = {});
void disconnect();
bool connected();
// Where the current connection points, with any password masked.
std::string connection_description();
// The user the database knows the current connection by (PostgreSQL's
// session user); empty for an SQLite file, which has no users, and when not
// connected.
std::string database_user();
// Whether the current database holds the table (false when not connected):
// a program that writes a table a database made before it lacks can say so.
bool table_exists(std::string_view table);
sql::Backend& backend();  // precondition: connected()
// Statements the current connection has prepared so far (a statement text run
// again from the cache does not count).
long prepare_count();

// --- waits for other users ---------------------------------------------------
//
// A statement that needs a lock another user holds (two clerks saving at
// once) waits for it, up to a bound that is the same on every backend, then
// gives up with err::kLocked. Readers never wait for writers (SQLite runs in
// WAL journal mode, PostgreSQL reads its own snapshot).

// The bound: 10 seconds unless set otherwise. Takes effect at the next
// connect.
void set_lock_wait_limit(std::chrono::milliseconds limit);
std::chrono::milliseconds lock_wait_limit();
// Called with true once a statement has waited a second for another user's
// lock, and with false when that wait is over (the statement went on or gave
// up). The SQL layer never draws on the screen itself: the program sets this
// to show "Waiting for another user ..." on the message line. Empty: nothing
// is told. Gives back the hook it replaces.
std::function<void(bool waiting)> on_lock_wait(std::function<void(bool waiting)> hook);

// --- transactions ---------------------------------------------------------------
//
// No statement of the programs runs in a transaction unless one of these is
// alive: each stands alone. There is one transaction at a time on the
// connection; a ReadSnapshot inside another ReadSnapshot joins it, any other
// nesting is an error (err::kCursorState) for the standard error check.

// While it lives, every statement and cursor of the current connection reads
// one consistent state of the database, the one of its start, so that a
// report run never mixes two states of the tables; other users go on saving
// meanwhile and their changes are seen after it ends. It only reads: a write
// in it fails (on PostgreSQL, as any error there, it also ends the reads of
// the snapshot: the statements after it fail until it ends). On PostgreSQL it is a READ ONLY
// REPEATABLE READ transaction, and cursors opened in it stream on the one connection (a cursor of
// the snapshot ends with it), and the server plans its statements as reads of whole periods (hash
// and merge joins, no nested loops); on SQLite it is one read transaction, which WAL journal mode
// keeps from holding up writers.
//
//   {
//     rt::ReadSnapshot lv_snapshot;
//     ... the whole report run ...
//   }
class ReadSnapshot {
 public:
  // Begins it; a failure goes to the standard error check.
  explicit ReadSnapshot(Loc loc = Loc::current());
  ~ReadSnapshot();  // ends it (the outermost one)
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;

 private:
  bool active_ = false;
  unsigned gen_ = 0;  // the connection it began on
};

// The tag of the Transaction constructor that leaves a failed begin to the
// caller (as std::try_to_lock does for a lock).
struct TryBegin {
  explicit TryBegin() = default;
};
inline constexpr TryBegin try_begin{};

// A write transaction on the current connection: the statements run while
// it lives stand or fall together, and no other user writes in between (on
// SQLite it holds the database's write lock from its start; on PostgreSQL
// the rows it writes or selects FOR UPDATE stay locked to it). commit()
// makes them stand; destroyed without a commit, it rolls them back.
//
//   rt::Transaction lv_work(rt::try_begin);
//   if (!lv_work.active()) ...               // sqlca tells why (err::kLocked)
//   ... statements ...
//   if (lv_work.try_commit() < 0) ...
//
// An error in one of its statements spoils the whole transaction: the commit
// then rolls everything back and fails with that error's status (on
// PostgreSQL the statements after the error fail too).
class Transaction {
 public:
  // Begins it; a failure goes to the standard error check.
  explicit Transaction(Loc loc = Loc::current());
  // Begins it, leaving a failure to the caller: active() is then false and
  // sqlca holds the outcome (err::kLocked when another user's write lock was
  // not had within the wait).
  explicit Transaction(TryBegin);
  ~Transaction();  // rolls back when not committed
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool active() const { return active_; }
  Status commit(Loc loc = Loc::current());
  [[nodiscard]] Status try_commit();
  void rollback();

 private:
  bool active_ = false;
  unsigned gen_ = 0;  // the connection it began on
};

// Ends the transaction open on the current connection, if any, undoing
// what it wrote: for a clean-up after an error stop, which ends the program
// without destroying the objects that hold the transaction, so that the
// clean-up's own statements stand alone again.
void abandon_transaction();

// Single-row select into `targets` (none for an existence test).
Status select_one(std::string_view sql, const Params& params, const Targets& targets,
                  ManyRows many = ManyRows::Error, Loc loc = Loc::current());
[[nodiscard]] Status try_select_one(std::string_view sql, const Params& params,
                                    const Targets& targets, ManyRows many = ManyRows::Error);

// Insert, update, delete or any other statement without a result.
Status execute(std::string_view sql, const Params& params = {}, Loc loc = Loc::current());
[[nodiscard]] Status try_execute(std::string_view sql, const Params& params = {});

// A statement prepared once and run as a cursor later (`p_maint`).
class Prepared {
 public:
  Prepared();
  ~Prepared();
  Prepared(Prepared&&) noexcept;
  Prepared& operator=(Prepared&&) noexcept;

  void prepare(std::string_view sql, Loc loc = Loc::current());
  [[nodiscard]] Status try_prepare(std::string_view sql);
  bool is_prepared() const;
  const std::string& text() const { return text_; }

 private:
  friend class Cursor;
  friend class ScrollCursor;
  std::string text_;
  std::shared_ptr<sql::BackendStatement> stmt_;
  unsigned gen_ = 0;  // the connection it was prepared on
};

// A forward cursor: rows come from the database as they are fetched, a batch
// at a time, so a report over many rows never holds them all; other
// statements may run while it is open.
class Cursor {
 public:
  Cursor();
  ~Cursor();
  Cursor(Cursor&&) noexcept;
  Cursor& operator=(Cursor&&) noexcept;

  // Declaring again closes and replaces the earlier declaration.
  void declare(std::string_view sql, Loc loc = Loc::current());
  void declare(const Prepared& p, Loc loc = Loc::current());
  void open(const Params& params = {}, Loc loc = Loc::current());
  [[nodiscard]] Status try_open(const Params& params = {});
  // 0 with the row in `targets`, or 100 at the end (targets unchanged).
  [[nodiscard]] Status fetch(const Targets& targets, Loc loc = Loc::current());
  [[nodiscard]] Status try_fetch(const Targets& targets);
  void close();
  bool is_open() const;

  // Opens, fetches each row into `targets` as the loop advances, and closes
  // at the end; an error goes to the standard error check.
  class Each;
  Each each(const Params& params, const Targets& targets, Loc loc = Loc::current());

 private:
  std::string text_;
  std::shared_ptr<sql::BackendStatement> stmt_;
  unsigned gen_ = 0;  // the connection it was prepared on
  std::unique_ptr<sql::BackendCursor> rows_;
  std::vector<Datum> row_;  // each row is read into it; its text storage is reused
};

class Cursor::Each {
 public:
  // What the loop variable holds: nothing, the row is in the targets. Take it
  // by value (`for (auto row : ...)`); so it needs no use to build warning-free.
  struct [[maybe_unused]] Row {};
  class iterator {
   public:
    Row& operator*() { return row_; }
    iterator& operator++();
    bool operator!=(const iterator& o) const { return each_ != o.each_; }

   private:
    friend class Each;
    explicit iterator(Each* e) : each_(e) {}
    Each* each_;
    Row row_;
  };
  iterator begin();
  iterator end() { return iterator(nullptr); }

 private:
  friend class Cursor;
  Each(Cursor& c, Targets t, Loc loc) : cursor_(c), targets_(std::move(t)), loc_(loc) {}
  bool advance();  // false at the end (cursor closed)
  Cursor& cursor_;
  Targets targets_;
  Loc loc_;
};

// A scroll cursor: moves by a relative number of rows in both directions.
// Position 0 is before the first row; a move that finds no row leaves the
// position where it was.
//
// It holds no rows: it remembers the key of its current row, and each move
// reads the one row that follows, precedes or is that key in the
// statement's order from the database (sql/keyset.h), so the first row comes
// as fast from a million rows as from ten, and a cursor left open while the
// user browses holds no lock, no transaction and no memory. What it shows
// is the database as it is at each move: a row another user saved meanwhile
// is found, one deleted is passed over, and the current row read again (0)
// is the row as stored now, or 100 when it is gone (the moves then go on
// from where it stood).
//
// The statement must end in ORDER BY columns of its result that together
// identify a row, all ascending or all descending, never NULL (a key such as
// rspf_prft_ctr, rspf_pumpnum); the open refuses one without such an order
// (err::kCursorState).
class ScrollCursor {
 public:
  ScrollCursor();
  ~ScrollCursor();
  ScrollCursor(ScrollCursor&&) noexcept;
  ScrollCursor& operator=(ScrollCursor&&) noexcept;

  void declare(const Prepared& p, Loc loc = Loc::current());
  void declare(std::string_view sql, Loc loc = Loc::current());
  void open(const Params& params = {}, Loc loc = Loc::current());
  [[nodiscard]] Status try_open(const Params& params = {});
  // Row at relative position `offset` (1 next, -1 previous, 0 current).
  [[nodiscard]] Status fetch_relative(int offset, const Targets& targets, Loc loc = Loc::current());
  [[nodiscard]] Status try_fetch_relative(int offset, const Targets& targets);
  void close();
  bool is_open() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace rt
