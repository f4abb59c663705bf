// The programs' SQL API over the current backend: the one connection and its
// cache of prepared statements, single-row selects, statements without rows,
// forward and scroll cursors, and the outcome of each in `sqlca` and `status`.
#include "sql/sql.h"

#include <cassert>
#include <cstdlib>
#include <functional>
#include <optional>
#include <unordered_map>
#include <utility>

#include "sql/backend.h"
#include "sql/keyset.h"

namespace rt {

namespace sql {
// The one user of Value::exchange (value.h): a fetched row's values, each
// made of its target's type first, put into the targets.
class RowBinding {
 public:
  static void exchange(Value& target, Datum& d) noexcept { target.exchange(d); }
};
}  // namespace sql

namespace {

using sql::BackendStatement;

// A program runs a fixed set of statements; the cap only guards against a
// program that builds a new text for every row.
constexpr size_t kCacheLimit = 256;

struct Connection {
  std::unique_ptr<sql::Backend> backend;
  std::unordered_map<std::string, std::shared_ptr<BackendStatement>> cache;
  long prepares = 0;
  unsigned generation =
      0;  // grows with every connect; statements of an older one are prepared anew
  // The transaction open on the connection, if any.
  enum class Open { None, Snapshot, Write } open = Open::None;
  int snapshots = 0;  // ReadSnapshots alive that share the snapshot
  // The first error of a statement in the write transaction open, which
  // spoils it, and the database's message for it.
  Status spoilt = 0;
  std::string spoilt_message;
};

struct LockWaits {
  std::chrono::milliseconds limit{10000};
  std::function<void(bool)> hook;
};

LockWaits& lock_waits() {
  static LockWaits w;
  return w;
}

Connection& conn() {
  static Connection c;
  return c;
}

// Records the outcome of a statement where the programs look for it.
Status outcome(Status s, std::string message = {}) {
  status = s;
  sqlca.sqlcode = s;
  sqlca.sqlerrm = s < 0 ? std::move(message) : std::string();
  return s;
}

Status no_connection() {
  return outcome(err::kNoConnection, "No database is open");
}

Status backend_error(Status s) {
  Connection& c = conn();
  if (!c.backend) return no_connection();
  if (c.open == Connection::Open::Write && c.spoilt == 0) {
    c.spoilt = s;
    c.spoilt_message = c.backend->last_message();
  }
  return outcome(s, c.backend->last_message());
}

std::string shown(const Datum& d) {
  if (d.is_null()) return "NULL";
  if (d.is_integer()) return std::to_string(d.as_integer());
  if (d.is_number()) return d.as_number().to_string();
  if (d.is_date()) return d.as_date().iso();
  return "'" + d.as_text() + "'";
}

Status prepare_fresh(std::string_view sql, std::shared_ptr<BackendStatement>& out) {
  Connection& c = conn();
  if (!c.backend) return no_connection();
  std::unique_ptr<BackendStatement> st;
  Status s = c.backend->prepare(sql::translate(sql, c.backend->dialect()), st);
  if (s < 0) return backend_error(s);
  ++c.prepares;
  out = std::move(st);
  return 0;
}

// The statement for a text run by select_one or execute, prepared once per
// connection.
Status prepare_cached(std::string_view sql, std::shared_ptr<BackendStatement>& out) {
  Connection& c = conn();
  if (!c.backend) return no_connection();
  if (auto it = c.cache.find(std::string(sql)); it != c.cache.end()) {
    out = it->second;
    return 0;
  }
  if (Status s = prepare_fresh(sql, out); s < 0) return s;
  if (c.cache.size() >= kCacheLimit) {
    for (auto it = c.cache.begin(); it != c.cache.end();)
      it = it->second.use_count() == 1 ? c.cache.erase(it) : std::next(it);
  }
  c.cache.emplace(std::string(sql), out);
  return 0;
}

// `stmt` when it belongs to the current connection, else `text` prepared anew.
Status current(const std::string& text, std::shared_ptr<BackendStatement>& stmt, unsigned& gen) {
  if (!conn().backend) return no_connection();
  if (stmt && gen == conn().generation) return 0;
  if (Status s = prepare_fresh(text, stmt); s < 0) return s;
  gen = conn().generation;
  return 0;
}

std::vector<Datum> datums(const Params& params) {
  std::vector<Datum> out;
  out.reserve(params.size());
  for (const Value* v : params) out.push_back(v ? v->datum() : Datum());
  return out;
}

Status too_many_targets(size_t columns, size_t targets) {
  return outcome(err::kOther, "The statement gives " + std::to_string(columns) + " columns for " +
                                  std::to_string(targets) + " variables");
}

// Puts one row into the targets: all of them or, when a value does not fit
// its variable, none.
Status assign_row(const sql::Row& row, const Targets& targets) {
  if (targets.size() > row.size()) return too_many_targets(row.size(), targets.size());
  std::vector<Datum> converted(targets.size());
  for (size_t i = 0; i < targets.size(); ++i) {
    if (Status s = convert(row[i], targets[i]->type(), converted[i]); s < 0)
      return outcome(s, "Value " + shown(row[i]) + " from the database does not fit " +
                            targets[i]->type().sql_name());
  }
  for (size_t i = 0; i < targets.size(); ++i) {
    Status s = targets[i]->assign(converted[i]);  // cannot fail: already of the target's type
    (void)s;
  }
  return 0;
}

// The same for a row the caller reads into again: each value is converted
// where it stands and then exchanged with what its target held, so that the
// next row is read into storage that is there already, with no allocation
// for a field whose text fits the storage of the field before.
Status take_row(sql::Row& row, const Targets& targets) {
  if (targets.size() > row.size()) return too_many_targets(row.size(), targets.size());
  for (size_t i = 0; i < targets.size(); ++i) {
    if (Status s = convert_in_place(row[i], targets[i]->type()); s < 0)
      return outcome(s, "Value " + shown(row[i]) + " from the database does not fit " +
                            targets[i]->type().sql_name());
  }
  for (size_t i = 0; i < targets.size(); ++i) sql::RowBinding::exchange(*targets[i], row[i]);
  return 0;
}

}  // namespace

namespace sql {

std::chrono::milliseconds lock_wait_limit() {
  return lock_waits().limit;
}

void lock_wait_notice(bool waiting) {
  if (lock_waits().hook) lock_waits().hook(waiting);
}

}  // namespace sql

// --- waits for other users ---------------------------------------------------

void set_lock_wait_limit(std::chrono::milliseconds limit) {
  lock_waits().limit = limit;
}

std::chrono::milliseconds lock_wait_limit() {
  return lock_waits().limit;
}

std::function<void(bool waiting)> on_lock_wait(std::function<void(bool waiting)> hook) {
  return std::exchange(lock_waits().hook, std::move(hook));
}

// --- connection --------------------------------------------------------------

Status try_connect(std::string_view name, ConnectOptions opt) {
  disconnect();
  const char* env = std::getenv("DATABASE_URL");
  std::string url = env && *env ? std::string(env) : std::string(name) + ".db";
  Status s = 0;
  std::string message;
  auto backend = sql::open_backend(url, std::string(name), opt.create, s, message);
  if (!backend) return outcome(s < 0 ? s : err::kConnect, message);
  Connection& c = conn();
  c.backend = std::move(backend);
  c.prepares = 0;
  c.open = Connection::Open::None;
  c.snapshots = 0;
  ++c.generation;
  return outcome(0);
}

void connect(std::string_view name, ConnectOptions opt, Loc loc) {
  if (try_connect(name, opt) < 0) fatal(status, sqlca.sqlerrm, loc);
}

void disconnect() {
  Connection& c = conn();
  // The backend goes first, so that the cached statements find it closed and
  // give nothing back to the database one by one.
  c.backend.reset();
  c.cache.clear();
  c.open = Connection::Open::None;
  c.snapshots = 0;
  ++c.generation;  // a transaction object still alive belongs to no connection now
}

bool connected() {
  return conn().backend != nullptr;
}

std::string connection_description() {
  return conn().backend ? conn().backend->description() : std::string();
}

std::string database_user() {
  return conn().backend ? conn().backend->user() : std::string();
}

bool table_exists(std::string_view table) {
  return conn().backend && conn().backend->table_exists(std::string(table));
}

sql::Backend& backend() {
  assert(conn().backend && "backend() without a connection");
  return *conn().backend;
}

long prepare_count() {
  return conn().prepares;
}

// --- single statements -------------------------------------------------------

Status try_select_one(std::string_view sql, const Params& params, const Targets& targets,
                      ManyRows many) {
  std::shared_ptr<BackendStatement> st;
  if (Status s = prepare_cached(sql, st); s < 0) return s;
  if (targets.size() > size_t(st->column_count()))
    return too_many_targets(st->column_count(), targets.size());
  std::unique_ptr<sql::BackendCursor> rows;
  if (Status s = st->open(datums(params), rows, sql::Reading::Whole); s < 0)
    return backend_error(s);
  sql::Row row;
  Status s = rows->next(row);
  if (s < 0) return backend_error(s);
  if (s == kNotFound) return outcome(kNotFound);
  if (many == ManyRows::Error) {
    sql::Row second;
    s = rows->next(second);
    if (s < 0) return backend_error(s);
    if (s == 0) return outcome(err::kManyRows, "A single-row select found more than one row");
  }
  if (Status a = assign_row(row, targets); a < 0) return a;
  return outcome(0);
}

Status select_one(std::string_view sql, const Params& params, const Targets& targets, ManyRows many,
                  Loc loc) {
  Status s = try_select_one(sql, params, targets, many);
  error_check(loc);
  return s;
}

Status try_execute(std::string_view sql, const Params& params) {
  std::shared_ptr<BackendStatement> st;
  if (Status s = prepare_cached(sql, st); s < 0) return s;
  long rows = 0;
  if (Status s = st->execute(datums(params), rows); s < 0) return backend_error(s);
  sqlca.sqlerrd2 = rows;
  return outcome(0);
}

Status execute(std::string_view sql, const Params& params, Loc loc) {
  Status s = try_execute(sql, params);
  error_check(loc);
  return s;
}

// --- transactions ------------------------------------------------------------

namespace {

Status nested_transaction() {
  return outcome(err::kCursorState, "A transaction is already open on the connection");
}

}  // namespace

ReadSnapshot::ReadSnapshot(Loc loc) {
  Connection& c = conn();
  if (!c.backend) {
    no_connection();
  } else if (c.open == Connection::Open::Snapshot) {
    ++c.snapshots;
    active_ = true;
    outcome(0);
  } else if (c.open == Connection::Open::Write) {
    nested_transaction();
  } else if (Status s = c.backend->begin(sql::TransactionKind::Snapshot); s < 0) {
    backend_error(s);
  } else {
    c.open = Connection::Open::Snapshot;
    c.snapshots = 1;
    active_ = true;
    outcome(0);
  }
  gen_ = c.generation;
  error_check(loc);
}

ReadSnapshot::~ReadSnapshot() {
  Connection& c = conn();
  if (!active_ || gen_ != c.generation || !c.backend || c.open != Connection::Open::Snapshot ||
      --c.snapshots > 0)
    return;
  c.open = Connection::Open::None;
  // The reads are over; how the read transaction ends changes nothing, and
  // the outcome of the program's last statement stays for it to test.
  Status s = c.backend->end(true);
  (void)s;
}

void abandon_transaction() {
  Connection& c = conn();
  if (!c.backend || c.open == Connection::Open::None) return;
  c.open = Connection::Open::None;
  c.snapshots = 0;
  Status s = c.backend->end(false);  // nothing to tell: the program is ending on an error
  (void)s;
}

namespace {

Status begin_write(unsigned& gen) {
  Connection& c = conn();
  if (!c.backend) return no_connection();
  if (c.open != Connection::Open::None) return nested_transaction();
  if (Status s = c.backend->begin(sql::TransactionKind::Write); s < 0) return backend_error(s);
  c.open = Connection::Open::Write;
  c.spoilt = 0;
  c.spoilt_message.clear();
  gen = c.generation;
  return outcome(0);
}

}  // namespace

Transaction::Transaction(Loc loc) {
  active_ = begin_write(gen_) == 0;
  error_check(loc);
}

Transaction::Transaction(TryBegin) {
  active_ = begin_write(gen_) == 0;
}

Transaction::~Transaction() {
  rollback();
}

Status Transaction::try_commit() {
  if (!active_ || gen_ != conn().generation)
    return outcome(err::kCursorState, "No transaction is open");
  active_ = false;
  Connection& c = conn();
  c.open = Connection::Open::None;
  if (c.spoilt < 0) {
    // All or nothing: what went right before the error is undone with it.
    Status s = c.backend->end(false);
    (void)s;
    return outcome(c.spoilt,
                   "The transaction was rolled back after an error in it: " + c.spoilt_message);
  }
  if (Status s = c.backend->end(true); s < 0) return backend_error(s);
  return outcome(0);
}

Status Transaction::commit(Loc loc) {
  Status s = try_commit();
  error_check(loc);
  return s;
}

void Transaction::rollback() {
  if (!active_) return;
  active_ = false;
  Connection& c = conn();
  if (gen_ != c.generation || !c.backend) return;
  c.open = Connection::Open::None;
  Status s = c.backend->end(false);  // nothing to tell: the writes are undone either way
  (void)s;
}

// --- prepared statements -----------------------------------------------------

Prepared::Prepared() = default;
Prepared::~Prepared() = default;
Prepared::Prepared(Prepared&&) noexcept = default;
Prepared& Prepared::operator=(Prepared&&) noexcept = default;

Status Prepared::try_prepare(std::string_view sql) {
  text_ = std::string(sql);
  stmt_.reset();
  if (Status s = prepare_fresh(sql, stmt_); s < 0) return s;
  gen_ = conn().generation;
  return outcome(0);
}

void Prepared::prepare(std::string_view sql, Loc loc) {
  if (try_prepare(sql) < 0) error_check(loc);
}

bool Prepared::is_prepared() const {
  return stmt_ != nullptr;
}

// --- forward cursor ----------------------------------------------------------

Cursor::Cursor() = default;
Cursor::~Cursor() = default;
Cursor::Cursor(Cursor&&) noexcept = default;
Cursor& Cursor::operator=(Cursor&&) noexcept = default;

void Cursor::declare(std::string_view sql, Loc loc) {
  close();
  text_ = std::string(sql);
  stmt_.reset();
  if (prepare_fresh(sql, stmt_) == 0) {
    gen_ = conn().generation;
    outcome(0);
  }
  error_check(loc);
}

void Cursor::declare(const Prepared& p, Loc loc) {
  close();
  if (!p.is_prepared()) {
    outcome(err::kCursorState, "The statement of the cursor is not prepared");
  } else {
    text_ = p.text_;
    stmt_ = p.stmt_;
    gen_ = p.gen_;
    outcome(0);
  }
  error_check(loc);
}

Status Cursor::try_open(const Params& params) {
  rows_.reset();
  if (text_.empty()) return outcome(err::kCursorState, "The cursor is not declared");
  if (Status s = current(text_, stmt_, gen_); s < 0) return s;
  if (Status s = stmt_->open(datums(params), rows_, sql::Reading::Stream); s < 0)
    return backend_error(s);
  return outcome(0);
}

void Cursor::open(const Params& params, Loc loc) {
  if (try_open(params) < 0) error_check(loc);
}

Status Cursor::try_fetch(const Targets& targets) {
  if (!rows_) return outcome(err::kCursorState, "The cursor is not open");
  Status s = rows_->next(row_);
  if (s < 0) return backend_error(s);
  if (s == kNotFound) return outcome(kNotFound);
  if (Status a = take_row(row_, targets); a < 0) return a;
  return outcome(0);
}

Status Cursor::fetch(const Targets& targets, Loc loc) {
  Status s = try_fetch(targets);
  error_check(loc);
  return s;
}

void Cursor::close() {
  rows_.reset();
}

bool Cursor::is_open() const {
  return rows_ != nullptr;
}

Cursor::Each Cursor::each(const Params& params, const Targets& targets, Loc loc) {
  open(params, loc);
  return Each(*this, targets, loc);
}

bool Cursor::Each::advance() {
  Status s = cursor_.try_fetch(targets_);
  if (s == 0) return true;
  cursor_.close();
  if (s < 0) error_check(loc_);
  return false;
}

Cursor::Each::iterator Cursor::Each::begin() {
  iterator it(this);
  if (!advance()) it.each_ = nullptr;
  return it;
}

Cursor::Each::iterator& Cursor::Each::iterator::operator++() {
  if (!each_->advance()) each_ = nullptr;
  return *this;
}

// --- scroll cursor -----------------------------------------------------------

struct ScrollCursor::State {
  std::string text;
  std::shared_ptr<BackendStatement> stmt;  // the declared statement, for its columns
  unsigned gen = 0;
  // The statements of the moves (keyset.h), prepared at the open.
  sql::Keyset keyset;
  std::shared_ptr<BackendStatement> first, after, before, at;
  unsigned moves_gen = 0;     // the connection they were prepared on; 0 for none
  std::vector<Datum> params;  // the open's values
  // The key of the current row; none before the first row.
  std::optional<std::vector<Datum>> key;
  bool open = false;
};

ScrollCursor::ScrollCursor() : s_(std::make_unique<State>()) {}
ScrollCursor::~ScrollCursor() = default;
ScrollCursor::ScrollCursor(ScrollCursor&&) noexcept = default;
ScrollCursor& ScrollCursor::operator=(ScrollCursor&&) noexcept = default;

void ScrollCursor::declare(const Prepared& p, Loc loc) {
  if (!s_) s_ = std::make_unique<State>();
  close();
  s_->moves_gen = 0;
  if (!p.is_prepared()) {
    outcome(err::kCursorState, "The statement of the cursor is not prepared");
  } else {
    s_->text = p.text_;
    s_->stmt = p.stmt_;
    s_->gen = p.gen_;
    outcome(0);
  }
  error_check(loc);
}

void ScrollCursor::declare(std::string_view sql, Loc loc) {
  if (!s_) s_ = std::make_unique<State>();
  close();
  s_->moves_gen = 0;
  s_->text = std::string(sql);
  s_->stmt.reset();
  if (prepare_fresh(sql, s_->stmt) == 0) {
    s_->gen = conn().generation;
    outcome(0);
  }
  error_check(loc);
}

namespace {

// The statements of a scroll cursor's moves, for the statement `text` whose
// prepared form is `stmt`.
Status prepare_moves(const std::string& text, BackendStatement& stmt, sql::Keyset& keyset,
                     std::shared_ptr<BackendStatement>* moves[4]) {
  std::vector<std::string> columns, lowest;
  for (int i = 0; i < stmt.column_count(); ++i) {
    columns.push_back(stmt.column_name(i));
    lowest.push_back(stmt.lowest_value(i));
  }
  std::string why;
  auto k = sql::keyset_statements(text, columns, lowest, why);
  if (!k) return outcome(err::kCursorState, why);
  keyset = std::move(*k);
  const std::string* texts[4] = {&keyset.first, &keyset.after, &keyset.before, &keyset.at};
  for (int i = 0; i < 4; ++i)
    if (Status s = prepare_fresh(*texts[i], *moves[i]); s < 0) return s;
  return 0;
}

}  // namespace

Status ScrollCursor::try_open(const Params& params) {
  if (!s_) s_ = std::make_unique<State>();
  close();
  State& s = *s_;
  if (s.text.empty()) return outcome(err::kCursorState, "The cursor is not declared");
  if (Status r = current(s.text, s.stmt, s.gen); r < 0) return r;
  if (s.moves_gen != conn().generation) {
    std::shared_ptr<BackendStatement>* moves[4] = {&s.first, &s.after, &s.before, &s.at};
    if (Status r = prepare_moves(s.text, *s.stmt, s.keyset, moves); r < 0) return r;
    s.moves_gen = conn().generation;
  }
  s.params = datums(params);
  s.open = true;
  return outcome(0);
}

void ScrollCursor::open(const Params& params, Loc loc) {
  if (try_open(params) < 0) error_check(loc);
}

namespace {

// Runs one move's statement with the open's values and `key`; 0 with the row
// in `row`, or 100.
Status move_once(BackendStatement& st, const std::vector<Datum>& params,
                 const std::vector<Datum>* key, sql::Row& row) {
  std::vector<Datum> values = params;
  if (key) values.insert(values.end(), key->begin(), key->end());
  std::unique_ptr<sql::BackendCursor> rows;
  if (Status s = st.open(values, rows, sql::Reading::Whole); s < 0) return backend_error(s);
  Status s = rows->next(row);
  if (s < 0) return backend_error(s);
  return s;
}

}  // namespace

Status ScrollCursor::try_fetch_relative(int offset, const Targets& targets) {
  if (!s_ || !s_->open) return outcome(err::kCursorState, "The cursor is not open");
  State& s = *s_;
  if (!conn().backend) return no_connection();
  if (s.moves_gen != conn().generation)
    return outcome(err::kCursorState, "The cursor was opened on another connection");
  // Each step reads the one row beside the key; a move of several rows takes
  // as many steps, and lands only when every step found its row.
  // The position is the key of the current row, a value for each ORDER BY
  // column, or none before the first row.
  assert(!s.key || s.key->size() == s.keyset.key_columns.size());
  std::optional<std::vector<Datum>> key = s.key;
  sql::Row row;
  int steps = offset == 0 ? 1 : std::abs(offset);
  for (int i = 0; i < steps; ++i) {
    Status r;
    if (!key)
      r = offset > 0 ? move_once(*s.first, s.params, nullptr, row) : kNotFound;
    else
      r = move_once(offset > 0 ? *s.after : offset < 0 ? *s.before : *s.at, s.params, &*key, row);
    if (r < 0) return r;
    if (r == kNotFound) return outcome(kNotFound);
    std::vector<Datum> next;
    for (int c : s.keyset.key_columns) {
      if (size_t(c) >= row.size() || row[size_t(c)].is_null())
        return outcome(err::kCursorState,
                       "A row of the scroll cursor has no key: an ORDER BY "
                       "column is NULL");
      next.push_back(row[size_t(c)]);
    }
    key = std::move(next);
  }
  if (Status a = assign_row(row, targets); a < 0) return a;
  s.key = std::move(key);
  return outcome(0);
}

Status ScrollCursor::fetch_relative(int offset, const Targets& targets, Loc loc) {
  Status s = try_fetch_relative(offset, targets);
  error_check(loc);
  return s;
}

void ScrollCursor::close() {
  if (!s_) return;
  s_->key.reset();
  s_->params.clear();
  s_->open = false;
}

bool ScrollCursor::is_open() const {
  return s_ && s_->open;
}

}  // namespace rt
