// Storing what the pump entry was given: Add inserts a new pump, Change
// rewrites the current one. Both bind the whole row, its 29 columns in
// table order.
//
// Every save (a Delete too) is one transaction: the check of the pump as
// read, the write and its history stand or fall together. A save that the
// database does not take for a reason the user can do something about
// (another user's lock held too long, a right the database user lacks, a
// rule of the table, a connection lost on the way) is rolled back whole
// and said in one line; the entry stays as it was typed and the program
// goes on. Any other failure goes to the standard error check.
#include <exception>
#include <string>

#include "dispmnt.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "sql/sql.h"

namespace dispmnt {
namespace {

// "INSERT INTO rs_pump VALUES (?, ... ?)", one placeholder for each field of
// the record.
std::string insert_statement() {
  std::string sql = "INSERT INTO rs_pump VALUES (";
  const auto names = rt::field_names<RsPump>();
  for (size_t i = 0; i < names.size(); ++i) sql += i ? ", ?" : "?";
  return sql + ")";
}

// Every column set from the field of the same name; the row is found by the
// key it was read with.
std::string update_statement() {
  std::string sql = "UPDATE rs_pump SET ";
  const auto names = rt::field_names<RsPump>();
  for (size_t i = 0; i < names.size(); ++i) sql += (i ? ", " : "") + names[i] + "=?";
  return sql + " WHERE rspf_prft_ctr=? AND rspf_pumpnum=?";
}

// Whether two readings of a pump hold the same values, NULLs alike.
bool same_pump(const RsPump& a, const RsPump& b) {
  const rt::Params x = rt::args(a), y = rt::args(b);
  for (size_t i = 0; i < x.size(); ++i)
    if (!(x[i]->datum() == y[i]->datum())) return false;
  return true;
}

// The failures of a save that are said in words of their own, rather than
// stopping the program: none of them left anything written.
bool said_in_words(rt::Status s) {
  switch (s) {
    case rt::err::kLocked:
    case rt::err::kNoPermission:
    case rt::err::kReadOnly:
    case rt::err::kConstraint:
    case rt::err::kUnique:
    case rt::err::kNotNull:
    case rt::err::kConnectionLost:
    case rt::err::kConnect:
    case rt::err::kCommitUnknown:
      return true;
    default:
      return false;
  }
}

// Whether the entry of a save that failed with `s` is still to be saved:
// not when the connection broke during the commit, which may have stored it.
bool entry_kept(rt::Status s) {
  return s < 0 && s != rt::err::kCommitUnknown;
}

const char* verb(Save what) {
  switch (what) {
    case Save::Add:
      return "add";
    case Save::Change:
      return "change";
    case Save::Delete:
      return "delete";
  }
  return "";
}

}  // namespace

bool save_failed(rt::Status s, Save what, std::source_location loc) {
  if (s >= 0) return false;
  if (!said_in_words(s)) {
    rt::error_check(loc);
    return true;
  }
  const std::string reason = rt::sqlca.sqlerrm;
  switch (s) {
    case rt::err::kLocked:
      rt::error("Waited too long for another user; nothing was saved");
      break;
    case rt::err::kNoPermission:
    case rt::err::kReadOnly:
      rt::error(std::string("You may not ") + verb(what) + " pumps: " + reason);
      break;
    case rt::err::kConstraint:
    case rt::err::kUnique:
    case rt::err::kNotNull:
      // Short, to leave the line to the rule the database names.
      rt::error((what == Save::Delete ? "Not deleted: " : "Not saved: ") + reason);
      break;
    case rt::err::kConnectionLost:
      rt::error("The connection to the database was lost; nothing was saved");
      break;
    case rt::err::kConnect:
      rt::error("The database cannot be reached; nothing was saved");
      break;
    case rt::err::kCommitUnknown:
      // Longer than the error line: the screen shows it on two lines.
      rt::error(what == Save::Delete ? "The connection to the database was lost while deleting; "
                                       "Find the pump to see whether it is gone"
                                     : "The connection to the database was lost while saving; "
                                       "Find the pump to see whether it was saved");
      break;
  }
  return true;
}

Stored pump_as_read(Save what, bool lock) {
  // All 29 columns count: the update writes every one of them back, so a
  // change of any of them by another user would be lost.
  RsPump lv_now;
  rt::Status s = rt::try_select_one(
      lock ? "SELECT * FROM rs_pump WHERE rspf_prft_ctr=? AND rspf_pumpnum=? FOR UPDATE"
           : "SELECT * FROM rs_pump WHERE rspf_prft_ctr=? AND rspf_pumpnum=?",
      rt::args(mv_rs_pump.rspf_prft_ctr, mv_rs_pump.rspf_pumpnum), rt::into(lv_now));
  if (save_failed(s, what)) return Stored::Failed;
  if (s == rt::kNotFound) {
    rt::clear_form();
    rt::error("This pump was deleted by another user");
    mv_pump_gone = 1;
    return Stored::Deleted;
  }
  if (!same_pump(lv_now, mv_rs_pump_read)) {
    mv_rs_pump = lv_now;
    show_read_pump();
    rt::error("This pump was changed by another user; it is shown as it is now");
    return Stored::Changed;
  }
  return Stored::AsRead;
}

void add() {
  // An Add that the database ends halfway, when it cannot be reached (the
  // menu then says so), leaves the pump that was current as it was.
  struct Unwound {
    RsPump pump = mv_rs_pump;
    rt::Char<16> product = mv_product;
    int exceptions = std::uncaught_exceptions();
    ~Unwound() {
      if (std::uncaught_exceptions() <= exceptions) return;
      mv_rs_pump = pump;
      mv_product = product;
    }
  } lv_unwound;
  rt::set_null(mv_rs_pump);
  mv_product.set_null();
  rt::clear_form();
  // A pump the database did not take stays in the entry as it was typed:
  // the accept key tries again, the interrupt key drops it.
  for (;;) {
    if (!input_data(false)) {
      // Nothing is stored; the pump of the active query is shown again as
      // the database holds it.
      if (mv_queried == 0) {
        rt::clear_form();
      } else if (!fetch_data(0) && rt::sqlca.sqlcode == rt::kNotFound) {
        // The pump is no longer there as the query found it: neither it nor
        // the cancelled entry is shown, and the user learns what became of
        // it.
        mv_rs_pump = mv_rs_pump_read;
        rt::clear_form();
        pump_as_read(Save::Add, false);
      }
      return;
    }
    insert_new_data();
    if (!entry_kept(rt::sqlca.sqlcode)) break;
  }
  mv_queried = 0;
}

void insert_new_data() {
  mv_rs_pump.rspf_pumpseq = 1;
  static const std::string sql = insert_statement();
  // The pump and its history row stand or fall together.
  rt::Transaction lv_work(rt::try_begin);
  if (save_failed(rt::sqlca.sqlcode, Save::Add)) return;
  // Tested here: a pump that cannot be stored (another user added the same
  // key since the check) is reported and the program goes on; the
  // transaction ends unwritten.
  rt::Status s = rt::try_execute(sql, rt::args(mv_rs_pump));
  if (s == rt::err::kUnique || (s < 0 && !said_in_words(s))) {
    rt::error("Could not insert new record ...");
    return;
  }
  if (save_failed(s, Save::Add) || save_failed(audit_add(mv_rs_pump), Save::Add) ||
      save_failed(lv_work.try_commit(), Save::Add))
    return;
  rt::message_until_key("Pump saved");
}

void upd() {
  if (mv_queried == 0) {
    rt::error("Nothing to update - search first");
    return;
  }
  if (input_data(true)) {
    // Written only over the pump as this user read it; the check, the update
    // and its history rows in one transaction. The history names each column
    // the update gives a new value against the row as stored, which the check
    // found to be the row as read.
    rt::Transaction lv_work(rt::try_begin);
    if (save_failed(rt::sqlca.sqlcode, Save::Change) ||
        pump_as_read(Save::Change) != Stored::AsRead)
      return;
    static const std::string sql = update_statement();
    if (save_failed(rt::try_execute(sql, rt::args(mv_rs_pump, mv_rs_pump.rspf_prft_ctr,
                                                  mv_rs_pump.rspf_pumpnum)),
                    Save::Change))
      return;
    const bool lv_stored = rt::sqlca.sqlerrd2 > 0;
    if (save_failed(audit_change(mv_rs_pump_read, mv_rs_pump), Save::Change) ||
        save_failed(lv_work.try_commit(), Save::Change))
      return;
    mv_rs_pump_read = mv_rs_pump;
    if (lv_stored) rt::message_until_key("Pump saved");
    return;
  }
  rt::clear_form();
}

}  // namespace dispmnt
