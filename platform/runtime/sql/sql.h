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

#include <memory>
#include <source_location>
#include <string>
#include <string_view>

#include "error/status.h"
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
Status try_connect(std::string_view name, ConnectOptions opt = {});
void disconnect();
bool connected();
// Where the current connection points, with any password masked.
std::string connection_description();
sql::Backend& backend();  // precondition: connected()
// Statements the current connection has prepared so far (a statement text run
// again from the cache does not count).
long prepare_count();

// Single-row select into `targets` (none for an existence test).
Status select_one(std::string_view sql, const Params& params, const Targets& targets,
                  ManyRows many = ManyRows::Error, Loc loc = Loc::current());
Status try_select_one(std::string_view sql, const Params& params, const Targets& targets,
                      ManyRows many = ManyRows::Error);

// Insert, update, delete or any other statement without a result.
Status execute(std::string_view sql, const Params& params = {}, Loc loc = Loc::current());
Status try_execute(std::string_view sql, const Params& params = {});

// A statement prepared once and run as a cursor later (`p_maint`).
class Prepared {
 public:
  Prepared();
  ~Prepared();
  Prepared(Prepared&&) noexcept;
  Prepared& operator=(Prepared&&) noexcept;

  void prepare(std::string_view sql, Loc loc = Loc::current());
  Status try_prepare(std::string_view sql);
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
  Status try_open(const Params& params = {});
  // 0 with the row in `targets`, or 100 at the end (targets unchanged).
  Status fetch(const Targets& targets, Loc loc = Loc::current());
  Status try_fetch(const Targets& targets);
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
// position where it was. The open reads the rows into memory and ends the
// database read, so a cursor left open while the user browses holds no lock
// and no transaction; it shows the rows as they were at the open.
class ScrollCursor {
 public:
  ScrollCursor();
  ~ScrollCursor();
  ScrollCursor(ScrollCursor&&) noexcept;
  ScrollCursor& operator=(ScrollCursor&&) noexcept;

  void declare(const Prepared& p, Loc loc = Loc::current());
  void declare(std::string_view sql, Loc loc = Loc::current());
  void open(const Params& params = {}, Loc loc = Loc::current());
  Status try_open(const Params& params = {});
  // Row at relative position `offset` (1 next, -1 previous, 0 current).
  Status fetch_relative(int offset, const Targets& targets, Loc loc = Loc::current());
  Status try_fetch_relative(int offset, const Targets& targets);
  void close();
  bool is_open() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace rt
