// The entry of one pump on the main screen, shared by Add and Change: the
// input over the eleven fields of screen record sr with its lookup lists and
// code checks, the duplicate-key and tank tests, the required fields, and
// the hand-over to the blend formula.
#include <string>

#include "dispmnt.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "site/site.h"
#include "sql/sql.h"

namespace dispmnt {
namespace {

// Lookup lists: code first, name second, the name filtered by the list's
// pattern. The statements keep their line breaks as "\n" with the next
// line's indentation; the lookup list reads those as blanks.
const std::string kPrftCtrList =
    "select sys_prft_ctr.prft_ctr, sys_prft_ctr.prft_name\\n"
    "                  from sys_prft_ctr\\n"
    "                 where sys_prft_ctr.prft_name matches ? order by 1";
const std::string kPumpClassList =
    "select rspc_class, rspc_desc from rs_pumpcls\\n"
    "                 where rspc_desc matches ? order by 1";
const std::string kUseGroupList =
    "select distinct tu_use_g, tu_description from tx_use_g\\n"
    "                 where tu_description matches ? order by 1";

// "Invalid value": a code typed that its table does not hold. An empty field
// passes here; the required fields are tested after the input.
bool unknown(const rt::Value& code) {
  return rt::sqlca.sqlcode == rt::kNotFound && !code.is_null();
}

}  // namespace

bool input_data(bool lv_upd) {
  RsPump& p = mv_rs_pump;
  bool lv_cancelled = false;
  rt::int_flag = 0;
  rt::Input in(rt::into(p.rspf_prft_ctr, p.rspf_pumpnum, p.rspf_class, mv_product, p.rspf_blend,
                        p.rspf_pos_xref, p.rspf_tank_nbr, p.rspf_use_g, p.rspf_last_price,
                        p.rspf_last_gal, p.rspf_last_dol),
               "sr", rt::WithoutDefaults);

  in.on_key({rt::key::F4, rt::key::ctrl('f')}, [&](rt::InputCtl& ctl) {
    if (ctl.infield("rspf_prft_ctr")) {
      p.rspf_prft_ctr = site::findit(kPrftCtrList);
      rt::display_to("rspf_prft_ctr", p.rspf_prft_ctr);
    }
    if (ctl.infield("rspf_class")) {
      p.rspf_class = site::findit(kPumpClassList);
      rt::display_to("rspf_class", p.rspf_class);
    }
    if (ctl.infield("ivh_product")) {
      mv_product = site::findit("product");
      rt::display_to("ivh_product", mv_product);
    }
    if (ctl.infield("rspf_use_g")) {
      p.rspf_use_g = site::findit(kUseGroupList);
      rt::display_to("rspf_use_g", p.rspf_use_g);
    }
    rt::options().input_wrap = true;
  });

  in.before_input([&](rt::InputCtl&) {
    site::active_keys("ac");
    rt::display_at("", 3, 1);
    if (lv_upd) {
      // The row's descriptions, and its product link and tax class taken
      // from the product, before the user changes anything.
      display_desc("rspf_prft_ctr");
      display_desc("rspf_class");
      display_desc("ivh_product");
      display_desc("rspf_use_g");
    }
  });

  // The key of a pump is entered only when it is added: a change rewrites
  // the row found by the key it was read with.
  in.before_field("rspf_prft_ctr", [&](rt::InputCtl& ctl) {
    if (lv_upd) return ctl.next_field();
    site::active_keys("acf");
  });
  in.after_field("rspf_prft_ctr", [&](rt::InputCtl& ctl) {
    display_desc("rspf_prft_ctr");
    if (unknown(p.rspf_prft_ctr)) {
      rt::error("Invalid value");
      return ctl.go_to("rspf_prft_ctr");
    }
  });
  in.before_field("rspf_pumpnum", [&](rt::InputCtl& ctl) {
    if (lv_upd) return ctl.next_field();
    site::active_keys("ac");
  });
  in.after_field("rspf_pumpnum", [&](rt::InputCtl& ctl) {
    if (!validate_entry()) return ctl.go_to("rspf_prft_ctr");
  });

  in.before_field("rspf_class", [](rt::InputCtl&) { site::active_keys("acf"); });
  in.after_field("rspf_class", [&](rt::InputCtl& ctl) {
    site::active_keys("ac");
    display_desc("rspf_class");
    if (unknown(p.rspf_class)) {
      rt::error("Invalid value");
      return ctl.go_to("rspf_class");
    }
  });

  in.before_field("ivh_product", [](rt::InputCtl&) { site::active_keys("acf"); });
  in.after_field("ivh_product", [&](rt::InputCtl& ctl) {
    display_desc("ivh_product");
    if (unknown(mv_product)) {
      rt::error("Invalid value");
      return ctl.go_to("ivh_product");
    }
    // The profit center must stock the product.
    rt::select_one("SELECT 1 FROM inv_master WHERE invt_prft_ctr=? AND invt_prodlnk=?",
                   rt::args(p.rspf_prft_ctr, p.rspf_prodlnk), {});
    if (unknown(mv_product)) {
      rt::error("Inventory master record not found");
      return ctl.go_to("ivh_product");
    }
  });

  in.before_field("rspf_blend", [](rt::InputCtl&) { site::active_keys("ac"); });

  in.after_field("rspf_tank_nbr", [&](rt::InputCtl& ctl) {
    if (!p.rspf_tank_nbr.is_null() && p.rspf_blend == "N" && !validate_tank())
      return ctl.go_to("rspf_tank_nbr");
  });

  in.before_field("rspf_use_g", [](rt::InputCtl&) { site::active_keys("acf"); });
  in.after_field("rspf_use_g", [&](rt::InputCtl& ctl) {
    display_desc("rspf_use_g");  // for the tax class of the product
    if (unknown(p.rspf_use_g)) {
      rt::error("Invalid use group or product tax class not setup for the group");
      return ctl.go_to("rspf_use_g");
    }
    site::active_keys("ac");
  });

  in.after_input([&](rt::InputCtl& ctl) {
    if (rt::int_flag) {
      rt::int_flag = 0;
      lv_cancelled = true;
      return ctl.exit_input();
    }
    if (!lv_upd && !validate_entry()) return ctl.go_to("rspf_prft_ctr");
    if (!p.rspf_tank_nbr.is_null() && p.rspf_blend == "N" && !validate_tank())
      return ctl.go_to("rspf_tank_nbr");
    // A pump that blends at the nozzle draws from no tank of its own.
    struct Required {
      bool empty;
      const char* field;
    } const required[] = {
        {p.rspf_prft_ctr.is_null(), "rspf_prft_ctr"},
        {p.rspf_pumpnum.is_null(), "rspf_pumpnum"},
        {p.rspf_class.is_null(), "rspf_class"},
        {mv_product.is_null(), "ivh_product"},
        {p.rspf_blend.is_null(), "rspf_blend"},
        {p.rspf_tank_nbr.is_null() && p.rspf_blend == "N", "rspf_tank_nbr"},
        {p.rspf_use_g.is_null(), "rspf_use_g"},
    };
    for (const Required& r : required) {
      if (!r.empty) continue;
      rt::error("Required entry");
      return ctl.go_to(r.field);
    }
  });

  in.run();
  if (lv_cancelled) return false;
  if (p.rspf_blend == "Y") return input_blend();
  return true;
}

bool validate_entry() {
  rt::select_one("SELECT 1 FROM rs_pump WHERE rspf_prft_ctr=? AND rspf_pumpnum=?",
                 rt::args(mv_rs_pump.rspf_prft_ctr, mv_rs_pump.rspf_pumpnum), {});
  if (rt::sqlca.sqlcode == 0) {
    rt::error("This code is already in the system and cannot be re-entered");
    return false;
  }
  return true;
}

bool validate_tank() {
  rt::select_one(
      "SELECT 1 FROM fm_tank WHERE tk_prft_ctr=? AND tk_num=? AND tk_prodlnk=?",
      rt::args(mv_rs_pump.rspf_prft_ctr, mv_rs_pump.rspf_tank_nbr, mv_rs_pump.rspf_prodlnk), {});
  if (rt::sqlca.sqlcode == rt::kNotFound) {
    rt::error("There is no profit center/product/tank record.");
    return false;
  }
  return true;
}

}  // namespace dispmnt
