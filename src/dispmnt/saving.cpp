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

}  // namespace

void add() {
  rt::set_null(mv_rs_pump);
  mv_product.set_null();
  rt::clear_form();
  if (!input_data(false)) {
    // Nothing is stored; the pump of the active query is shown again as the
    // database holds it.
    if (mv_queried == 1)
      fetch_data(0);
    else
      rt::clear_form();
    return;
  }
  insert_new_data();
  mv_queried = 0;
}

void insert_new_data() {
  mv_rs_pump.rspf_pumpseq = 1;
  static const std::string sql = insert_statement();
  // The pump and its history row stand or fall together.
  rt::Transaction lv_work;
  // Tested here: a pump that cannot be stored (another user added the same
  // key since the check) is reported and the program goes on; the
  // transaction ends unwritten.
  rt::Status s = rt::try_execute(sql, rt::args(mv_rs_pump));
  (void)s;
  if (rt::sqlca.sqlcode < 0) {
    rt::error("Could not insert new record ...");
    return;
  }
  audit_add(mv_rs_pump);
  lv_work.commit();
}

void upd() {
  if (mv_queried == 0) {
    rt::error("Nothing to update - search first");
    return;
  }
  if (input_data(true)) {
    static const std::string sql = update_statement();
    // The history names each column the update gives a new value, against
    // the row as stored, read and locked in the update's own transaction.
    rt::Transaction lv_work;
    RsPump lv_stored;
    rt::select_one("SELECT * FROM rs_pump WHERE rspf_prft_ctr=? AND rspf_pumpnum=? FOR UPDATE",
                   rt::args(mv_rs_pump.rspf_prft_ctr, mv_rs_pump.rspf_pumpnum),
                   rt::into(lv_stored));
    bool lv_found = rt::sqlca.sqlcode == 0;
    rt::execute(sql, rt::args(mv_rs_pump, mv_rs_pump.rspf_prft_ctr, mv_rs_pump.rspf_pumpnum));
    if (lv_found) audit_change(lv_stored, mv_rs_pump);
    lv_work.commit();
    return;
  }
  rt::clear_form();
}

}  // namespace dispmnt
