// Storing what the pump entry was given: Add inserts a new pump, Change
// rewrites the current one. Both bind the whole row, its 29 columns in
// table order.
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

}  // namespace

bool lock_timed_out(rt::Status s) {
  if (s != rt::err::kLocked) return false;
  rt::error("Waited too long for another user; nothing was saved");
  return true;
}

bool save_begun(const rt::Transaction& lv_work) {
  if (lv_work.active()) return true;
  if (!lock_timed_out(rt::status)) rt::error_check();
  return false;
}

Stored pump_as_read() {
  // All 29 columns count: the update writes every one of them back, so a
  // change of any of them by another user would be lost.
  RsPump lv_now;
  rt::Status s = rt::try_select_one(
      "SELECT * FROM rs_pump WHERE rspf_prft_ctr=? AND rspf_pumpnum=? FOR UPDATE",
      rt::args(mv_rs_pump.rspf_prft_ctr, mv_rs_pump.rspf_pumpnum), rt::into(lv_now));
  if (lock_timed_out(s)) return Stored::Busy;
  rt::error_check();
  if (s == rt::kNotFound) {
    rt::clear_form();
    rt::error("This pump was deleted by another user");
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
  rt::set_null(mv_rs_pump);
  mv_product.set_null();
  rt::clear_form();
  if (!input_data(false)) {
    // Nothing is stored; the pump of the active query is shown again as the
    // database holds it.
    if (mv_queried == 0) {
      rt::clear_form();
    } else if (!fetch_data(0) && rt::sqlca.sqlcode == rt::kNotFound) {
      // The pump is no longer there as the query found it: neither it nor
      // the cancelled entry is shown, and the user learns what became of it.
      mv_rs_pump = mv_rs_pump_read;
      rt::clear_form();
      pump_as_read();
    }
    return;
  }
  insert_new_data();
  mv_queried = 0;
}

void insert_new_data() {
  mv_rs_pump.rspf_pumpseq = 1;
  static const std::string sql = insert_statement();
  // The pump and its history row stand or fall together.
  rt::Transaction lv_work(rt::try_begin);
  if (!save_begun(lv_work)) return;
  // Tested here: a pump that cannot be stored (another user added the same
  // key since the check) is reported and the program goes on; the
  // transaction ends unwritten.
  rt::Status s = rt::try_execute(sql, rt::args(mv_rs_pump));
  if (lock_timed_out(s)) return;
  if (rt::sqlca.sqlcode < 0) {
    rt::error("Could not insert new record ...");
    return;
  }
  audit_add(mv_rs_pump);
  if (lock_timed_out(lv_work.try_commit())) return;
  rt::error_check();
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
    if (!save_begun(lv_work) || pump_as_read() != Stored::AsRead) return;
    static const std::string sql = update_statement();
    rt::execute(sql, rt::args(mv_rs_pump, mv_rs_pump.rspf_prft_ctr, mv_rs_pump.rspf_pumpnum));
    const bool lv_stored = rt::sqlca.sqlerrd2 > 0;
    audit_change(mv_rs_pump_read, mv_rs_pump);
    if (lock_timed_out(lv_work.try_commit())) return;
    rt::error_check();
    mv_rs_pump_read = mv_rs_pump;
    if (lv_stored) rt::message_until_key("Pump saved");
    return;
  }
  rt::clear_form();
}

}  // namespace dispmnt
