// The main screen and the ring menu "Codes": which options are offered as
// queries come and go, and the delete of the current pump with its
// confirmation.
#include "dispmnt.h"
#include "screen/menu.h"
#include "screen/screen.h"
#include "site/site.h"
#include "sql/sql.h"

namespace dispmnt {

void pump_maint() {
  register_forms();
  rt::open_form("f1", "dispmnt");
  rt::display_form("f1");
  site::banner("Pump Maintenance", 80);

  rt::Menu menu("Codes");
  // A pump another user deleted can be neither changed nor deleted: both
  // options stay hidden until a Find shows them again.
  auto hide_if_gone = [&] {
    if (mv_pump_gone == 0) return;
    menu.hide({"Change", "Delete"});
    mv_pump_gone = 0;
  };
  // A database that cannot be reached is no end of the rows: fetch_data has
  // said so, and that stays on the error line.
  auto browse = [](int lv_dir) {
    if (!fetch_data(lv_dir) && !rt::database_unreachable(rt::sqlca.sqlcode))
      rt::error("No more rows in that direction");
  };
  menu.option("Find", "Find a record", [&] {
    find();
    if (mv_queried == 1) {
      menu.show({"Next", "Previous", "Change", "Delete"});
      menu.next_option("Next");
    }
  });
  menu.option("Next", "Display the next record", [&] { browse(1); });
  menu.option("Previous", "Display the previous record", [&] { browse(-1); });
  menu.option("Add", "Add a new record", [&] {
    add();
    if (mv_queried == 0) menu.hide({"Next", "Previous", "Change", "Delete"});
    hide_if_gone();
  });
  menu.option("Change", "Change current record", [&] {
    upd();
    menu.hide({"Previous"});
    hide_if_gone();
  });
  menu.option("Delete", "Delete current record", [&] {
    if (mv_queried == 0) return;
    // "No" is where the cursor starts: a stray Return keeps the pump.
    bool lv_delete = false;
    rt::Menu confirm("Are you sure you want to delete this?");
    confirm.option("Yes", "", [&] {
      lv_delete = true;
      confirm.exit();
    });
    confirm.option("No", "", [&] { confirm.exit(); });
    confirm.next_option("No");
    confirm.run();
    if (!lv_delete) return;
    // Deleted only when it is still the pump as this user read it; the
    // check, the delete and its history row in one transaction.
    rt::Transaction lv_work(rt::try_begin);
    if (save_failed(rt::sqlca.sqlcode, Save::Delete)) return;
    Stored lv_stored = pump_as_read(Save::Delete);
    if (lv_stored == Stored::AsRead) {
      if (save_failed(
              rt::try_execute("DELETE FROM rs_pump WHERE rspf_prft_ctr=? AND rspf_pumpnum=? ",
                              rt::args(mv_rs_pump.rspf_prft_ctr, mv_rs_pump.rspf_pumpnum)),
              Save::Delete) ||
          (rt::sqlca.sqlerrd2 > 0 && save_failed(audit_delete(mv_rs_pump), Save::Delete)) ||
          save_failed(lv_work.try_commit(), Save::Delete))
        return;
    } else if (lv_stored != Stored::Deleted) {
      return;
    }
    menu.hide({"Previous", "Change"});
    hide_if_gone();
    rt::clear_form();
  });
  menu.option("Exit", "Exit program", [&] { menu.exit(); });
  menu.hide({"Next", "Previous", "Change", "Delete"});
  menu.run();
}

}  // namespace dispmnt
