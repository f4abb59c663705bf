// The PostgreSQL backend: a server reached through libpq, statements
// prepared on the server with $n placeholders, rows read by their column
// types, and the one place where the server's SQLSTATE codes become our
// status numbers (map_sqlstate()).
//
// How the suite's types live on the server:
// - CHAR(n) is CHAR(n), so comparisons, IN, DISTINCT and keys ignore
//   trailing blanks as the programs expect. Schema scripts give CHAR columns
//   COLLATE "C": codes sort by character code, as on SQLite, whatever the
//   server's locale.
// - DECIMAL(p,s) is NUMERIC(p,s), read back exactly from its text.
// - DATE is DATE; every session runs with DateStyle ISO, so dates come back
//   as yyyy-mm-dd.
// - Values are bound as text and the server infers each placeholder's type
//   from where it stands. A placeholder whose type it cannot infer (a NULL
//   compared with nothing) is given type text.
//
// Connections. The programs' statements run on one connection in
// autocommit, so each stands alone, unless the program opens a transaction
// (a read snapshot or a write transaction, see begin()). Outside a
// transaction a forward cursor reads on a connection of its own: a
// server-side cursor inside a read transaction there, fetched a batch at a
// time. The rows of a month's report stream from the server while the
// program runs other statements on the main connection (the blend check of
// each row), and the client holds one batch, never the whole result. When the
// cursor ends its connection goes back to a few spares kept for the next
// cursor. A WITH HOLD cursor on the main connection was the other way; it was
// not taken because the server then computes and stores the whole result at
// the declare, before the first row comes out. Inside a transaction a cursor
// is a server-side cursor of that transaction on the main connection, so
// that it reads what every other statement of the transaction reads; it ends
// with the transaction. A cursor asks for its next batch as soon as it has
// one, so that the server makes the rows while the program works on those
// before them; the main connection takes that batch in before it sends
// anything else.
//
// A lost connection (the server restarted, the connection cut). The next
// statement on the main connection connects again, once, with the settings
// of the first connect, and the statements prepared on the old one are
// prepared again as they are next run. A read outside a transaction that
// finds the connection lost runs again on the new one; a write, and
// anything in a transaction, never runs again: it fails with
// err::kConnectionLost (it did not happen), or err::kCommitUnknown when the
// connection broke while a commit was on its way. When the server cannot be
// reached the statement fails with err::kConnect, and the next statement
// tries again. A forward cursor's own connection that is found lost at its
// start is replaced once in the same way.
//
// Waits. Every connection runs with lock_timeout at lock_wait_limit(), so a
// statement that waits for another user's row lock gives up with
// err::kLocked; a statement that writes or locks rows, and the preparing of
// any statement (the server locks its tables then), tells lock_wait_notice()
// when it has run a second (readers never wait for writers on the server).
//
// No password ever leaves this file in a message: every message is scrubbed
// of the passwords the connection string carried (sql/conninfo.h), and the
// string is shown masked.
#include <dlfcn.h>
#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>

#include "pattern/pattern.h"
#include "sql/backend.h"
#include "sql/tokens.h"
#include "value/value.h"

namespace rt::sql {
namespace {

// libpq is loaded at the first PostgreSQL connection, not linked: a
// program on SQLite never maps it nor the twenty-odd libraries it brings (TLS,
// Kerberos, LDAP, ...), whose loading was most of the programs' start-up.
// Every call of this file goes through the table `pq`, whose members have
// the types of libpq-fe.h's own prototypes. It is filled once, every
// function checked, and kept with the library for the life of the process.
#define DUNMARIS_LIBPQ_FUNCTIONS(X) \
  X(PQclear)                        \
  X(PQcmdTuples)                    \
  X(PQconnectdbParams)              \
  X(PQconninfoFree)                 \
  X(PQconninfoParse)                \
  X(PQconsumeInput)                 \
  X(PQdescribePrepared)             \
  X(PQerrorMessage)                 \
  X(PQexec)                         \
  X(PQexecParams)                   \
  X(PQfinish)                       \
  X(PQfname)                        \
  X(PQfreemem)                      \
  X(PQftype)                        \
  X(PQgetResult)                    \
  X(PQgetisnull)                    \
  X(PQgetlength)                    \
  X(PQgetvalue)                     \
  X(PQisBusy)                       \
  X(PQnfields)                      \
  X(PQnparams)                      \
  X(PQntuples)                      \
  X(PQparamtype)                    \
  X(PQresultErrorField)             \
  X(PQresultStatus)                 \
  X(PQsendPrepare)                  \
  X(PQsendQuery)                    \
  X(PQsendQueryPrepared)            \
  X(PQsetNoticeProcessor)           \
  X(PQsocket)                       \
  X(PQstatus)                       \
  X(PQtransactionStatus)            \
  X(PQuser)

struct Libpq {
#define DUNMARIS_LIBPQ_MEMBER(f) decltype(&::f) f = nullptr;
  DUNMARIS_LIBPQ_FUNCTIONS(DUNMARIS_LIBPQ_MEMBER)
#undef DUNMARIS_LIBPQ_MEMBER
};

// Set under libpq_mutex by load_libpq() and never changed after: every
// connection is opened after its own call of load_libpq().
const Libpq* pq = nullptr;
std::mutex libpq_mutex;
std::string libpq_file = "libpq.so.5";  // set_postgres_client_library()

// Loads libpq unless loaded already. False, with the reason in `why`, when
// the library cannot be loaded or lacks a function; the next connection
// tries again.
bool load_libpq(std::string& why) {
  std::lock_guard lock(libpq_mutex);
  if (pq) return true;
  const std::string what = "The PostgreSQL client library " + libpq_file;
  void* lib = dlopen(libpq_file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    const char* e = dlerror();
    why = what + " cannot be loaded: " + (e ? e : "unknown error");
    return false;
  }
  static Libpq table;
  const char* missing = nullptr;
#define DUNMARIS_LIBPQ_RESOLVE(f)                                  \
  if (!missing) {                                                  \
    table.f = reinterpret_cast<decltype(table.f)>(dlsym(lib, #f)); \
    if (!table.f) missing = #f;                                    \
  }
  DUNMARIS_LIBPQ_FUNCTIONS(DUNMARIS_LIBPQ_RESOLVE)
#undef DUNMARIS_LIBPQ_RESOLVE
  if (missing) {
    // The library stays loaded: what it loaded with it may keep memory it
    // made at its start, which unloading would leave behind.
    table = Libpq();
    why = what + " lacks the function " + missing;
    return false;
  }
  pq = &table;
  return true;
}

// Type OIDs of the server's built-in types; fixed in every release.
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kText = 25;
constexpr Oid kDate = 1082;
constexpr Oid kNumeric = 1700;

// Rows a forward cursor fetches at a time: small enough to hold, large
// enough that a report spends its time on rows, not on round trips.
constexpr int kBatchRows = 500;
constexpr size_t kSpareConnections = 1;  // the programs read one cursor at a time
constexpr const char* kCursorName = "dunmaris_rows";

// Settings every connection runs with: dates as yyyy-mm-dd, a backslash in a
// literal read as itself (the regular expressions of `matches` rely on it),
// the bound on lock waits, and forward cursors planned for all their rows.
// A forward cursor is read to its end (a report, a lookup list); planned for
// its first tenth, as the server plans a cursor by default, the report's
// selects took four times as long to plan (half a second each) for plans
// that suit only their first rows.
std::string session_settings() {
  long long ms = std::max<long long>(1, lock_wait_limit().count());  // 0 would wait for ever
  return "SET DateStyle = ISO; SET standard_conforming_strings = on; SET lock_timeout = '" +
         std::to_string(ms) + "ms'; SET cursor_tuple_fraction = 1.0";
}

struct ClearResult {
  void operator()(PGresult* r) const { pq->PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

bool succeeded(const PGresult* r) {
  ExecStatusType s = pq->PQresultStatus(r);
  return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_EMPTY_QUERY;
}

// libpq's messages end in a line feed and may run over several lines; the
// error line and the log take one. Blanks within a line stay as they are
// (they may be a CHAR value's).
std::string one_line(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    size_t j = text.find_first_not_of(" \t\r\n", i);
    if (j == std::string_view::npos) break;  // trailing blanks and line feeds
    std::string_view run = text.substr(i, j - i);
    if (run.find_first_of("\t\r\n") != std::string_view::npos)
      out += out.empty() ? "" : " ";
    else
      out += run;
    size_t k = text.find_first_of(" \t\r\n", j);
    if (k == std::string_view::npos) k = text.size();
    out += text.substr(j, k - j);
    i = k;
  }
  return out;
}

// By the SQLSTATE's class where the whole class means one thing to the
// programs (23: a rule of the table refused the row), by the code itself
// elsewhere.
Status map_sqlstate(std::string_view state) {
  if (state == "23505") return err::kUnique;
  if (state == "23502") return err::kNotNull;
  if (state.substr(0, 2) == "23") return err::kConstraint;
  if (state == "42501") return err::kNoPermission;  // insufficient privilege
  if (state == "25006") return err::kReadOnly;      // a read-only transaction: a standby server
  if (state == "42P01") return err::kNoTable;
  if (state == "42703") return err::kNoColumn;
  if (state == "42601") return err::kSyntax;
  if (state == "40P01" || state == "55P03") return err::kLocked;
  if (state.substr(0, 2) == "08") return err::kConnect;
  return err::kOther;
}

class Stream;

// Whether a failed result says the session is over: an error of severity
// FATAL or PANIC (the server shutting down, the session terminated), after
// which the server closes the connection.
bool ends_session(const PGresult* r) {
  const char* severity = r ? pq->PQresultErrorField(r, PG_DIAG_SEVERITY_NONLOCALIZED) : nullptr;
  return severity && (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0);
}

// Whether `c`, idle, has been closed by the server already: what the
// server sent meanwhile is read, and the end of the connection behind it
// noticed. A server that ends a session sends why, then closes it: after
// anything sent unasked, the close is waited for a moment.
bool closed_by_server(PGconn* c) {
  int wait_ms = 0;
  for (int i = 0; i < 4; ++i) {
    pollfd p{pq->PQsocket(c), POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) break;
    if (!pq->PQconsumeInput(c)) break;
    (void)pq->PQisBusy(c);  // parses what came, as a notice
    wait_ms = 1000;
  }
  return pq->PQstatus(c) != CONNECTION_OK;
}

// The server as this process reaches it, shared by the backend, its
// statements and its cursors, so that any of them outliving the backend
// finds the connections closed, not freed.
struct Server {
  PGconn* main = nullptr;
  bool ended = false;    // close() ran: no statement connects again
  bool lost = false;     // the main connection was found lost (main may then be nullptr)
  unsigned session = 1;  // number of the main connection; grows at each new one
  std::vector<std::string> keys, values;  // connection parameters, for the cursors' connections
  // The session settings of the first connection, for every later one.
  mutable std::string settings;
  std::vector<PGconn*> spares;
  std::set<Stream*> streams;
  // The cursor of the main connection's transaction whose next batch is on
  // its way, if any: nothing else may be sent on the connection before it
  // has come (settle_in_flight()).
  Stream* in_flight = nullptr;
  Secrets secrets;      // the connection string's passwords, and libpq's reading of them
  std::string message;  // of the last error
  long buffered = 0;    // rows of open results not yet handed out
  unsigned statements = 0;
  unsigned cursors = 0;  // names of the cursors declared on the main connection
  // The transaction open on the main connection: its number (0 for none),
  // and the first error that spoilt it.
  unsigned transaction = 0;
  unsigned transactions = 0;
  Status spoilt = 0;

  ~Server() { close(); }
  void close();
  // Takes in the batch on its way to a cursor of the main connection, so
  // that another statement may be sent there.
  void settle_in_flight();

  std::string scrubbed(std::string text) const { return scrub(std::move(text), secrets); }

  // An error of our own making, or one libpq reports without a result.
  Status fail(Status code, std::string_view text) {
    message = scrubbed(one_line(text));
    return code;
  }

  // Our status for a failed result on `conn`; the server's message is kept
  // for last_message().
  Status fail(PGconn* conn, const PGresult* r) {
    if (!conn) return closed();
    if (pq->PQstatus(conn) != CONNECTION_OK || ends_session(r)) return connection_lost(conn, r);
    const char* state = r ? pq->PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    const char* primary = r ? pq->PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const char* detail = r ? pq->PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL) : nullptr;
    if (!state || !primary)  // nothing from the server: libpq refused
      return fail(err::kOther, pq->PQerrorMessage(conn));
    std::string text = primary;
    if (detail) text += std::string(" (") + detail + ")";
    Status code = map_sqlstate(state);
    if (conn == main && transaction && !spoilt) spoilt = code;
    return fail(code, text);
  }

  Status closed() { return fail(err::kNoConnection, "The database connection is closed"); }

  // `conn` is lost: what ran on it did not happen. The main connection is
  // connected again by the next statement (outside a transaction; a
  // transaction it held is over, spoilt).
  Status connection_lost(PGconn* conn, const PGresult* r = nullptr) {
    const char* primary = r ? pq->PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string why = primary ? primary : pq->PQerrorMessage(conn);
    if (conn == main) {
      lost = true;
      if (transaction && !spoilt) spoilt = err::kConnectionLost;
    }
    return fail(err::kConnectionLost, "The connection to the database was lost: " + one_line(why));
  }

  // The main connection, ready for a statement: when it was found lost, and
  // no transaction was open on it, connected again (once for each statement
  // that finds it so). A transaction on a lost connection is over: its
  // statements fail until it ends.
  Status usable() {
    if (ended) return closed();
    settle_in_flight();
    if (!lost && main && pq->PQstatus(main) == CONNECTION_OK) return 0;
    if (transaction) {
      if (!spoilt) spoilt = err::kConnectionLost;
      return fail(err::kConnectionLost,
                  "The connection to the database was lost; the transaction is over");
    }
    return reconnect();
  }

  // A new main connection with the settings of the first. Its statements
  // are prepared again as they are next run (`session`); the spares were
  // connected to the same server and go too.
  Status reconnect() {
    for (PGconn* c : spares) pq->PQfinish(c);
    spares.clear();
    if (main) pq->PQfinish(main);
    main = nullptr;
    lost = true;
    std::string why;
    PGconn* c = connect(why);
    if (!c) return fail(err::kConnect, "The database cannot be reached: " + one_line(why));
    main = c;
    lost = false;
    ++session;
    return 0;
  }

  // A new connection with the main connection's parameters and settings, or
  // nullptr with the reason in `why`.
  PGconn* connect(std::string& why) const {
    std::vector<const char*> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
      k.push_back(keys[i].c_str());
      v.push_back(values[i].c_str());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    PGconn* c = pq->PQconnectdbParams(k.data(), v.data(), 0);
    if (!c) {
      why = "out of memory";
      return nullptr;
    }
    if (pq->PQstatus(c) == CONNECTION_OK) {
      // Notices (a DROP ... IF EXISTS that found nothing) would otherwise be
      // printed over the screen.
      pq->PQsetNoticeProcessor(
          c, [](void*, const char*) {}, nullptr);
      if (settings.empty()) settings = session_settings();
      Result r(pq->PQexec(c, settings.c_str()));
      if (succeeded(r.get())) return c;
    }
    why = pq->PQerrorMessage(c);
    pq->PQfinish(c);
    return nullptr;
  }

  // A connection for a cursor: a spare, or a new one.
  PGconn* take(std::string& why) {
    if (!spares.empty()) {
      PGconn* c = spares.back();
      spares.pop_back();
      return c;
    }
    return connect(why);
  }

  // A cursor's connection, back after its read transaction ended.
  void give_back(PGconn* c) {
    if (main && spares.size() < kSpareConnections && pq->PQstatus(c) == CONNECTION_OK &&
        pq->PQtransactionStatus(c) == PQTRANS_IDLE)
      spares.push_back(c);
    else
      pq->PQfinish(c);
  }

  // The result of the query just sent on `c` (nullptr when it could not be
  // sent or read: the reason is on the connection). A statement that may
  // wait for another user's lock tells lock_wait_notice() once it has run a
  // second, and again when it is over.
  Result await(PGconn* c, bool may_wait) {
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();
    bool told = false;
    while (pq->PQisBusy(c)) {
      int timeout = -1;
      if (may_wait && !told) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(kLockWaitNotice -
                                                                          (Clock::now() - start));
        if (left.count() <= 0) {
          told = true;
          lock_wait_notice(true);
        } else {
          timeout = int(left.count()) + 1;
        }
      }
      pollfd p{pq->PQsocket(c), POLLIN, 0};
      int ready = poll(&p, 1, timeout);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || (ready > 0 && !pq->PQconsumeInput(c))) break;
    }
    // One statement gives one result; a failed one is kept over what follows.
    Result out;
    while (PGresult* r = pq->PQgetResult(c)) {
      if (!out || succeeded(out.get()))
        out.reset(r);
      else
        pq->PQclear(r);
    }
    if (told) lock_wait_notice(false);
    return out;
  }
};

// The values of one run as the text the server reads: CHAR without its
// trailing blanks (the column pads), numbers in plain digits, dates as
// yyyy-mm-dd, and a matches pattern as its regular expression.
class Bound {
 public:
  Bound(const std::vector<Datum>& params, const std::vector<ParamRole>& roles) {
    text_.reserve(params.size());
    for (size_t i = 0; i < params.size(); ++i) {
      const Datum& d = params[i];
      bool pattern = i < roles.size() && roles[i] == ParamRole::Pattern;
      std::string t = d.is_null()      ? std::string()
                      : d.is_integer() ? std::to_string(d.as_integer())
                      : d.is_number()  ? d.as_number().to_string()
                      : d.is_date()    ? d.as_date().iso()
                                       : rtrim_blanks(d.as_text());
      if (pattern && !d.is_null()) t = Pattern(t).regex();
      text_.push_back(std::move(t));
    }
    for (size_t i = 0; i < params.size(); ++i)
      values_.push_back(params[i].is_null() ? nullptr : text_[i].c_str());
  }
  int count() const { return int(values_.size()); }
  const char* const* values() const { return values_.data(); }

 private:
  std::vector<std::string> text_;
  std::vector<const char*> values_;
};

// One row of a result, read by the columns' types: integers, exact numbers,
// dates, and everything else as text. `row` keeps the storage of its datums
// from the row before.
Status read_row(Server& s, const PGresult* r, int i, Row& row) {
  int n = pq->PQnfields(r);
  row.resize(size_t(n));
  for (int j = 0; j < n; ++j) {
    Datum& d = row[size_t(j)];
    if (pq->PQgetisnull(r, i, j)) {
      d = Datum();
      continue;
    }
    std::string_view text(pq->PQgetvalue(r, i, j), size_t(pq->PQgetlength(r, i, j)));
    switch (pq->PQftype(r, j)) {
      case kInt2:
      case kInt4:
      case kInt8: {
        long long v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || end != text.data() + text.size())
          return s.fail(err::kBadNumber, "Not an integer: " + std::string(text));
        d = Datum::integer(v);
        break;
      }
      case kNumeric: {
        auto v = Number::parse(text);
        if (!v) return s.fail(err::kDecimalRange, "Number out of range: " + std::string(text));
        d = Datum::number(*v);
        break;
      }
      case kDate: {
        auto v = CalendarDate::parse_iso(text);
        if (!v) return s.fail(err::kBadDate, "Date out of range: " + std::string(text));
        d = Datum::date(*v);
        break;
      }
      default:
        d.set_text(text);
    }
  }
  return 0;
}

// Rows of a result read whole, handed out one at a time.
class WholeCursor : public BackendCursor {
 public:
  WholeCursor(std::shared_ptr<Server> s, Result r)
      : server_(std::move(s)), result_(std::move(r)), rows_(pq->PQntuples(result_.get())) {
    server_->buffered += rows_;
  }
  ~WholeCursor() override { server_->buffered -= rows_ - next_; }

  Status next(Row& row) override {
    if (next_ >= rows_) return kNotFound;
    Status s = read_row(*server_, result_.get(), next_, row);
    ++next_;
    --server_->buffered;
    return s;
  }

 private:
  std::shared_ptr<Server> server_;
  Result result_;
  int rows_;
  int next_ = 0;
};

// A forward cursor on a connection of its own, fetched a batch at a time.
class Stream : public BackendCursor {
 public:
  explicit Stream(std::shared_ptr<Server> s) : server_(std::move(s)) {
    server_->streams.insert(this);
  }
  ~Stream() override {
    end(false);
    server_->streams.erase(this);
  }

  // Declares the cursor and fetches the first batch, so that an error of
  // the statement belongs to the open.
  Status start(const std::string& text, const std::vector<Oid>& types, const Bound& values) {
    if (server_->transaction) {
      // One of the transaction's statements, on its connection.
      if (Status s = server_->usable(); s < 0) return s;
      conn_ = server_->main;
      transaction_ = server_->transaction;
      name_ = std::string(kCursorName) + "_" + std::to_string(++server_->cursors);
    } else {
      std::string why;
      conn_ = server_->take(why);
      if (!conn_) return server_->fail(err::kConnect, why);
      Result r(pq->PQexec(conn_, "BEGIN"));
      if (!succeeded(r.get())) return server_->fail(conn_, r.get());
    }
    std::string declare = "DECLARE " + name_ + " NO SCROLL CURSOR FOR " + text;
    Result r;
    r.reset(pq->PQexecParams(conn_, declare.c_str(), values.count(), types.data(), values.values(),
                             nullptr, nullptr, 0));
    if (!succeeded(r.get())) return server_->fail(conn_, r.get());
    return fetch();
  }

  Status next(Row& row) override {
    if (final_ != 0) return final_;
    if (ended_with_transaction_)
      return final_ = server_->fail(err::kCursorState,
                                    "The cursor ended with the transaction it was opened in");
    if (next_ >= rows_) {
      if (!conn_) return final_ = server_->closed();
      if (rows_ < kBatchRows) {
        end(true);
        return final_ = kNotFound;
      }
      if (Status s = fetch(); s < 0) {
        end(false);
        return final_ = s;
      }
      if (rows_ == 0) {
        end(true);
        return final_ = kNotFound;
      }
    }
    Status s = read_row(*server_, batch_.get(), next_, row);
    ++next_;
    --server_->buffered;
    return s;
  }

  // The server is closing: the connection goes with it, and a batch on its
  // way with the connection.
  void drop() {
    forget_ahead();
    release_batch();
    if (conn_ && !transaction_) pq->PQfinish(conn_);
    conn_ = nullptr;
  }

  // The transaction `number` has ended: a cursor of it is over.
  void transaction_ended(unsigned number) {
    if (!transaction_ || transaction_ != number || !conn_) return;
    settle();
    forget_ahead();
    release_batch();
    conn_ = nullptr;
    ended_with_transaction_ = true;
  }

  // The batch on its way, taken in and kept for when the rows before it
  // are read.
  void settle() {
    if (!in_flight_) return;
    in_flight_ = false;
    if (server_->in_flight == this) server_->in_flight = nullptr;
    ahead_ = server_->await(conn_, false);
  }

 private:
  std::string fetch_text() const {
    return "FETCH FORWARD " + std::to_string(kBatchRows) + " FROM " + name_;
  }

  // The next batch: the one asked for ahead, or asked for now. A full batch
  // has the one after it asked for at once, so that the server makes it
  // while the program reads this one, instead of each waiting on the other.
  Status fetch() {
    release_batch();
    settle();
    if (ahead_)
      batch_ = std::move(ahead_);
    else
      batch_.reset(pq->PQexec(conn_, fetch_text().c_str()));
    if (pq->PQresultStatus(batch_.get()) != PGRES_TUPLES_OK) {
      Status s = server_->fail(conn_, batch_.get());
      batch_.reset();
      return s;
    }
    rows_ = pq->PQntuples(batch_.get());
    server_->buffered += rows_;
    if (rows_ == kBatchRows) ask_ahead();
    return 0;
  }

  // Asks for the next batch without waiting for it. When it cannot be sent,
  // the next fetch asks again and reports why.
  void ask_ahead() {
    if (transaction_) server_->settle_in_flight();
    if (!pq->PQsendQuery(conn_, fetch_text().c_str())) return;
    in_flight_ = true;
    if (transaction_) server_->in_flight = this;
  }

  void forget_ahead() {
    in_flight_ = false;
    if (server_->in_flight == this) server_->in_flight = nullptr;
    ahead_.reset();
  }

  void release_batch() {
    server_->buffered -= rows_ - next_;
    batch_.reset();
    rows_ = next_ = 0;
  }

  // Ends the read transaction (the cursor with it) and gives the connection
  // back; a cursor of the main connection's transaction is closed.
  void end(bool finished) {
    release_batch();
    if (!conn_) return;
    settle();
    forget_ahead();
    if (transaction_) {
      // In a spoilt transaction the close fails as every statement does; the
      // cursor then goes with the transaction.
      if (pq->PQtransactionStatus(conn_) == PQTRANS_INTRANS)
        Result r(pq->PQexec(conn_, ("CLOSE " + name_).c_str()));
    } else {
      Result r(pq->PQexec(conn_, finished ? "COMMIT" : "ROLLBACK"));
      server_->give_back(conn_);
    }
    conn_ = nullptr;
  }

  std::shared_ptr<Server> server_;
  PGconn* conn_ = nullptr;
  unsigned transaction_ = 0;  // the main connection's transaction it is a cursor of, or 0
  bool ended_with_transaction_ = false;
  std::string name_ = kCursorName;
  Result batch_;
  Result ahead_;            // the next batch, come before its turn
  bool in_flight_ = false;  // the next batch asked for and not yet taken in
  int rows_ = 0;
  int next_ = 0;
  Status final_ = 0;  // 100 or the error, once the rows are over
};

void Server::settle_in_flight() {
  if (in_flight) in_flight->settle();
}

void Server::close() {
  ended = true;
  for (Stream* s : streams) s->drop();
  for (PGconn* c : spares) pq->PQfinish(c);
  spares.clear();
  if (main) pq->PQfinish(main);
  main = nullptr;
}

class PgStatement : public BackendStatement {
 public:
  PgStatement(std::shared_ptr<Server> s, std::string name, Translated sql, std::vector<Oid> types,
              std::vector<std::string> columns)
      : server_(std::move(s)),
        name_(std::move(name)),
        sql_(std::move(sql)),
        types_(std::move(types)),
        columns_(std::move(columns)),
        session_(server_->session),
        may_wait_(writes_or_locks(sql_.text)),
        reads_only_(reads_only(sql_.text)) {}
  ~PgStatement() override {
    server_->settle_in_flight();
    if (server_->main && !server_->lost && session_ == server_->session)
      Result done(pq->PQexec(server_->main, ("DEALLOCATE " + name_).c_str()));
  }

  Status open(const std::vector<Datum>& params, std::unique_ptr<BackendCursor>& out,
              Reading how) override {
    if (Status s = matches(params); s < 0) return s;
    Bound values(params, sql_.params);
    return again_if_lost([&] { return open_once(values, out, how); });
  }

  Status execute(const std::vector<Datum>& params, long& rows) override {
    if (Status s = matches(params); s < 0) return s;
    Bound values(params, sql_.params);
    return again_if_lost([&] {
      if (Status s = ready(); s < 0) return s;
      Result r = run(values);
      if (!r || !succeeded(r.get())) return server_->fail(server_->main, r.get());
      const char* touched = pq->PQcmdTuples(r.get());
      rows = touched && *touched ? std::atol(touched) : 0;
      return Status(0);
    });
  }

  int column_count() const override { return int(columns_.size()); }
  std::string column_name(int i) const override {
    return i >= 0 && size_t(i) < columns_.size() ? columns_[size_t(i)] : std::string();
  }
  // The server's planner reads an ordered index for "ORDER BY key LIMIT 1"
  // as it is.
  std::string lowest_value(int) const override { return ""; }

 private:
  // Whether a statement may wait for another user's row lock: one that
  // writes, or a select that locks what it reads.
  static bool writes_or_locks(std::string_view text) {
    std::vector<Token> toks = tokenize(text);
    size_t first = next_significant(toks, size_t(-1));
    if (first < toks.size() && !is_word(toks[first], "select") && !is_word(toks[first], "with"))
      return true;
    for (size_t i = first; i < toks.size(); i = next_significant(toks, i)) {
      size_t j = next_significant(toks, i);
      if (j < toks.size() && is_word(toks[i], "for") &&
          (is_word(toks[j], "update") || is_word(toks[j], "share")))
        return true;
    }
    return false;
  }

  // Whether a statement only reads: a select (or a WITH query without a
  // write in it) that locks nothing. Such a one may run again after its
  // connection was lost; nothing it did is undone by the loss.
  static bool reads_only(std::string_view text) {
    std::vector<Token> toks = tokenize(text);
    size_t first = next_significant(toks, size_t(-1));
    if (first >= toks.size() || writes_or_locks(text)) return false;
    if (is_word(toks[first], "select")) return true;
    for (size_t i = first; i < toks.size(); i = next_significant(toks, i))
      for (std::string_view w : {"insert", "update", "delete", "merge"})
        if (is_word(toks[i], w)) return false;
    return is_word(toks[first], "with");
  }

  // Runs `attempt`; when it finds the connection lost and the statement only
  // reads outside a transaction, once more on a new connection.
  template <class Attempt>
  Status again_if_lost(Attempt attempt) {
    Status s = attempt();
    if (s != err::kConnectionLost || !reads_only_ || server_->transaction) return s;
    return attempt();
  }

  Status open_once(const Bound& values, std::unique_ptr<BackendCursor>& out, Reading how) {
    // A statement without rows has nothing to stream (and a server cursor
    // takes only a select). It declares its cursor from the text.
    if (how == Reading::Stream && !columns_.empty()) {
      auto cursor = std::make_unique<Stream>(server_);
      if (Status s = cursor->start(sql_.text, types_, values); s < 0) return s;
      out = std::move(cursor);
      return 0;
    }
    if (Status s = ready(); s < 0) return s;
    Result r = run(values);
    if (!r || !succeeded(r.get())) return server_->fail(server_->main, r.get());
    out = std::make_unique<WholeCursor>(server_, std::move(r));
    return 0;
  }

  // The main connection usable, and the statement prepared on it: a new
  // connection has none of the statements of the one before, and each is
  // prepared again, with the placeholders' types the first prepare settled.
  Status ready() {
    if (Status s = server_->usable(); s < 0) return s;
    if (session_ == server_->session) return 0;
    PGconn* c = server_->main;
    Result r =
        pq->PQsendPrepare(c, name_.c_str(), sql_.text.c_str(), int(types_.size()), types_.data())
            ? server_->await(c, true)
            : nullptr;
    if (!r || !succeeded(r.get())) return server_->fail(c, r.get());
    session_ = server_->session;
    return 0;
  }

  Status matches(const std::vector<Datum>& params) {
    if (params.size() != types_.size())
      return server_->fail(err::kOther, "The statement has " + std::to_string(types_.size()) +
                                            " placeholders for " + std::to_string(params.size()) +
                                            " values");
    return 0;
  }

  Result run(const Bound& values) {
    if (!pq->PQsendQueryPrepared(server_->main, name_.c_str(), values.count(), values.values(),
                                 nullptr, nullptr, 0))
      return nullptr;
    return server_->await(server_->main, may_wait_);
  }

  std::shared_ptr<Server> server_;
  std::string name_;
  Translated sql_;
  std::vector<Oid> types_;            // as the server took them
  std::vector<std::string> columns_;  // the names of the result's columns
  unsigned session_;                  // the main connection it is prepared on
  bool may_wait_;
  bool reads_only_;
};

// The placeholder (1-based) whose type the server could not determine, as
// its message names it ("... parameter $2"), or 0.
int undetermined_parameter(const PGresult* r) {
  const char* state = pq->PQresultErrorField(r, PG_DIAG_SQLSTATE);
  if (!state || std::string_view(state) != "42P18") return 0;
  const char* text = pq->PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
  std::string_view m = text ? text : "";
  size_t dollar = m.rfind('$');
  int n = 0;
  if (dollar != std::string_view::npos)
    std::from_chars(m.data() + dollar + 1, m.data() + m.size(), n);
  return n > 0 ? n : -1;  // -1: undetermined, but the message names none
}

class PgBackend : public Backend {
 public:
  PgBackend(std::shared_ptr<Server> s, std::string description)
      : server_(std::move(s)), description_(std::move(description)) {}
  ~PgBackend() override { server_->close(); }

  Dialect dialect() const override { return Dialect::Postgres; }

  Status prepare(const Translated& sql, std::unique_ptr<BackendStatement>& out) override {
    Status s = prepare_once(sql, out);
    // A prepare changes nothing: after a lost connection it is made again on
    // a new one (unless a transaction was lost with it).
    if (s == err::kConnectionLost && !server_->transaction) s = prepare_once(sql, out);
    return s;
  }

  Status exec_script(const std::string& script) override {
    if (Status s = server_->usable(); s < 0) return s;
    PGconn* c = server_->main;
    // The statements of one query string run as one transaction: all or
    // nothing.
    std::string text = with_char_collation(script, "\"C\"");
    Result r(pq->PQexec(c, text.c_str()));
    Status s = succeeded(r.get()) ? 0 : server_->fail(c, r.get());
    // A script that began a transaction of its own and failed inside it
    // leaves it open; the programs' statements must not run in it.
    if (!server_->lost && pq->PQtransactionStatus(c) != PQTRANS_IDLE)
      Result rollback(pq->PQexec(c, "ROLLBACK"));
    return s;
  }

  bool table_exists(const std::string& table) override {
    if (server_->usable() < 0) return false;
    PGconn* c = server_->main;
    const char* q =
        "SELECT 1 FROM pg_catalog.pg_class WHERE relname = lower($1) "
        "AND relkind IN ('r', 'p', 'v', 'm', 'f') AND pg_catalog.pg_table_is_visible(oid)";
    const char* values[] = {table.c_str()};
    Result r(pq->PQexecParams(c, q, 1, nullptr, values, nullptr, nullptr, 0));
    return pq->PQresultStatus(r.get()) == PGRES_TUPLES_OK && pq->PQntuples(r.get()) > 0;
  }

  Status begin(TransactionKind kind) override {
    Status s = begin_once(kind);
    // A read snapshot has read nothing yet: after a lost connection it
    // begins again on a new one. A write transaction does not: what the
    // program was about to write is its to try again.
    if (s == err::kConnectionLost && kind == TransactionKind::Snapshot) s = begin_once(kind);
    return s;
  }

  Status end(bool commit) override {
    unsigned ended = server_->transaction;
    Status spoilt = server_->spoilt;
    server_->transaction = 0;
    server_->spoilt = 0;
    for (Stream* s : server_->streams) s->transaction_ended(ended);
    if (server_->ended) return server_->closed();
    PGconn* c = server_->main;
    if (!c || server_->lost) {
      // The transaction went with the connection: nothing of it was made.
      return commit ? server_->fail(err::kConnectionLost,
                                    "The connection to the database was lost; the transaction "
                                    "was not made")
                    : 0;
    }
    // The server answers COMMIT of a spoilt transaction by rolling it back,
    // without an error: that must not pass for a commit.
    bool in_error = pq->PQtransactionStatus(c) == PQTRANS_INERROR;
    const bool committing = commit && !in_error;
    // A connection the server closed before the commit was sent took the
    // transaction with it; once the commit is on its way, its loss leaves
    // the outcome unknown.
    if (committing && closed_by_server(c)) return server_->connection_lost(c);
    Result r(pq->PQexec(c, committing ? "COMMIT" : "ROLLBACK"));
    if (!succeeded(r.get())) {
      Status s = server_->fail(c, r.get());
      if (s != err::kConnectionLost || !committing) return s;
      return server_->fail(err::kCommitUnknown,
                           "The connection to the database was lost during the commit; whether "
                           "the transaction was made is not known (" +
                               server_->message + ")");
    }
    if (commit && in_error)
      return server_->fail(spoilt < 0 ? spoilt : err::kOther,
                           "The transaction was rolled back after an error in it");
    return 0;
  }

  std::string last_message() const override { return server_->message; }
  std::string description() const override { return description_; }
  std::string user() const override {
    const char* u = server_->main ? pq->PQuser(server_->main) : nullptr;
    return u ? u : "";
  }
  long rows_buffered() const override { return server_->buffered; }

 private:
  Status prepare_once(const Translated& sql, std::unique_ptr<BackendStatement>& out) {
    if (Status s = server_->usable(); s < 0) return s;
    PGconn* c = server_->main;
    std::string name = "dunmaris_" + std::to_string(++server_->statements);
    std::vector<Oid> types(sql.params.size(), 0);
    for (;;) {
      // The server locks the statement's tables while it prepares it: an
      // insert waits there for another user's lock of the whole table, and
      // is told of the wait as a statement that runs is.
      Result r =
          pq->PQsendPrepare(c, name.c_str(), sql.text.c_str(), int(types.size()), types.data())
              ? server_->await(c, true)
              : nullptr;
      if (r && succeeded(r.get())) break;
      // A placeholder the server cannot type from where it stands is text;
      // each retry settles one more, so the loop ends.
      int which = undetermined_parameter(r.get());
      bool settled = false;
      if (which > 0 && size_t(which) <= types.size() && types[which - 1] == 0) {
        types[which - 1] = kText;
        settled = true;
      } else if (which != 0) {
        for (Oid& t : types) {
          if (t != 0) continue;
          t = kText;
          settled = true;
        }
      }
      if (!settled) return server_->fail(c, r.get());
    }
    Result d(pq->PQdescribePrepared(c, name.c_str()));
    if (!succeeded(d.get())) return server_->fail(c, d.get());
    for (size_t i = 0; i < types.size() && int(i) < pq->PQnparams(d.get()); ++i)
      types[i] = pq->PQparamtype(d.get(), int(i));
    std::vector<std::string> columns;
    for (int i = 0; i < pq->PQnfields(d.get()); ++i) columns.emplace_back(pq->PQfname(d.get(), i));
    out = std::make_unique<PgStatement>(server_, std::move(name), sql, std::move(types),
                                        std::move(columns));
    return 0;
  }

  Status begin_once(TransactionKind kind) {
    if (Status s = server_->usable(); s < 0) return s;
    PGconn* c = server_->main;
    // A snapshot's reads all see the state of its start: REPEATABLE READ
    // takes it at the first statement, which follows at once.
    //
    // A snapshot is a report run, whose selects read a whole period and join
    // many tables on several columns at once. The server puts the rows of
    // such a join at one (it multiplies the columns' chances as if they were
    // unrelated) and then picks nested loops, which read one side again for
    // every row of the other: the wholesale select of a month of 200,000
    // deliveries took 37 s that way, 3.6 s with hash and merge joins. Its
    // statements are therefore planned without nested loops, for the
    // transaction only (SET LOCAL): the statements after it plan as before.
    const char* text = kind == TransactionKind::Snapshot
                           ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY; "
                             "SET LOCAL enable_nestloop = off; SELECT 1"
                           : "BEGIN";
    Result r(pq->PQexec(c, text));
    if (!succeeded(r.get())) {
      Status s = server_->fail(c, r.get());
      if (!server_->lost && pq->PQtransactionStatus(c) != PQTRANS_IDLE)
        Result rollback(pq->PQexec(c, "ROLLBACK"));
      return s;
    }
    server_->transaction = ++server_->transactions;
    server_->spoilt = 0;
    return 0;
  }

  std::shared_ptr<Server> server_;
  std::string description_;
};

}  // namespace

bool set_postgres_client_library(const std::string& file) {
  std::lock_guard lock(libpq_mutex);
  if (pq) return false;
  libpq_file = file;
  return true;
}

std::unique_ptr<Backend> open_postgres(const std::string& url, const std::string& database,
                                       Status& status, std::string& message) {
  status = 0;
  message.clear();
  auto server = std::make_shared<Server>();
  server->secrets = secrets_in(url);
  auto refuse = [&](std::string_view why) -> std::unique_ptr<Backend> {
    status = err::kConnect;
    message = server->scrubbed(mask_url(url) + ": " + one_line(why));
    return nullptr;
  };
  if (std::string why; !load_libpq(why)) return refuse(why);

  // The URI's (or the key=value string's) own parameters; libpq adds its
  // settings (PGHOST, PGUSER, a service file, ~/.pgpass) for whatever the
  // string leaves open.
  char* parse_error = nullptr;
  PQconninfoOption* options = pq->PQconninfoParse(url.c_str(), &parse_error);
  if (!options) {
    std::string why = parse_error ? parse_error : "out of memory";
    pq->PQfreemem(parse_error);
    return refuse(why);
  }
  bool names_database = false;
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    if (!o->val) continue;
    std::string_view key = o->keyword;
    if (key == "dbname" && !*o->val) continue;
    if (key == "dbname") names_database = true;
    server->keys.push_back(o->keyword);
    server->values.push_back(o->val);
  }
  pq->PQconninfoFree(options);
  // libpq's reading of each password is a password to mask when it is one
  // as written, else the piece of one that it is. A password that libpq
  // reads otherwise than it is written (a "/" or "@" left unencoded in a
  // URI's) would send the rest of it on as a host, a port or a database:
  // said here, before any of that is tried.
  const std::vector<PasswordSpan> spans = password_spans(url);
  bool password_read = false, read_as_written = true;
  for (size_t i = 0; i < server->keys.size(); ++i) {
    const std::string& key = server->keys[i];
    if (!is_secret_keyword(key)) continue;
    const std::string& read = server->values[i];
    bool written = false, as_written = false;
    for (const PasswordSpan& p : spans) {
      if (p.keyword != key) continue;
      written = true;
      as_written = as_written || p.value == read;
    }
    if (as_written || !written)
      server->secrets.add(read);
    else
      server->secrets.add_piece(read);
    if (key == "password") {
      password_read = true;
      read_as_written = as_written || !written;
    }
  }
  for (const PasswordSpan& p : spans)
    if (p.keyword == "password" && !password_read) read_as_written = false;
  if (!read_as_written)
    return refuse(
        "the password is not read as it is written: in a URI write each / ? # @ in it as %2F "
        "%3F %23 %40; in the key=value form put it in single quotes");
  if (!names_database) {
    server->keys.push_back("dbname");
    server->values.push_back(database);
  }
  server->keys.push_back("fallback_application_name");
  server->values.push_back("dunmaris");

  std::string why;
  server->main = server->connect(why);
  if (!server->main) return refuse(why);
  std::string where = mask_url(url);
  if (!names_database) where += " (database " + database + ")";
  where = server->scrubbed(where);
  return std::make_unique<PgBackend>(std::move(server), std::move(where));
}

}  // namespace rt::sql
