// Finding pumps by example on the main screen and browsing the rows found:
// the statement built from the user's criteria, the scroll cursor c_maint
// over it, and the display of the current pump with its descriptions.
#include "screen/query.h"

#include <string>

#include "dispmnt.h"
#include "screen/screen.h"
#include "site/site.h"
#include "sql/sql.h"

namespace dispmnt {
namespace {

// One of each for the whole run; every Find that is not cancelled prepares,
// declares and opens them anew.
rt::Prepared p_maint;
rt::ScrollCursor c_maint;

// Each pump is joined to its product header, so a product code criterion
// tests inv_header.ivh_product and a pump without a header is never found.
constexpr std::string_view kSelect =
    "select rs_pump.* from rs_pump, inv_header where rs_pump.rspf_prodlnk = inv_header.ivh_link "
    "and ";
constexpr std::string_view kOrder = " order by rspf_prft_ctr, rspf_pumpnum";

}  // namespace

void forget_query() {
  c_maint.close();
  p_maint = rt::Prepared();
}

void find() {
  rt::clear_form();
  rt::int_flag = 0;
  rt::QueryByExample qbe({
      {"rspf_prft_ctr", "rs_pump.rspf_prft_ctr"},
      {"rspf_pumpnum", "rs_pump.rspf_pumpnum"},
      {"rspf_class", "rs_pump.rspf_class"},
      {"ivh_product", "inv_header.ivh_product"},
      {"rspf_blend", "rs_pump.rspf_blend"},
      {"rspf_pos_xref", "rs_pump.rspf_pos_xref"},
      {"rspf_tank_nbr", "rs_pump.rspf_tank_nbr"},
      {"rspf_use_g", "rs_pump.rspf_use_g"},
      {"rspf_last_price", "rs_pump.rspf_last_price"},
      {"rspf_last_gal", "rs_pump.rspf_last_gal"},
      {"rspf_last_dol", "rs_pump.rspf_last_dol"},
  });
  qbe.help(101);
  qbe.before_query([] {
    site::active_keys("acw");
    rt::display_at("", 3, 1);
  });
  // The runtime quotes or checks every value typed, so the condition can
  // only compare the columns above with literals.
  std::string lv_where = qbe.run();
  // The criteria typed are no pump: the form stays cleared, whether the
  // query is cancelled or finds nothing, until a row is shown.
  rt::clear_form();
  if (rt::int_flag) {
    rt::int_flag = 0;
    return;
  }
  // However long the criteria make the condition, the statement takes all
  // of it: a condition cut short would find other pumps than were asked for.
  std::string lv_sql = std::string(kSelect) + rt::rtrim_blanks(lv_where) + std::string(kOrder);
  declare_cursor(lv_sql);
}

void declare_cursor(const std::string& lv_sql) {
  p_maint.prepare(lv_sql);
  c_maint.declare(p_maint);
  c_maint.open();
  if (fetch_data(1)) {
    mv_queried = 1;
  } else {
    mv_queried = 0;
    // A database that cannot be reached is no empty result: fetch_data has
    // said so, and that stays on the error line.
    if (!rt::database_unreachable(rt::sqlca.sqlcode)) rt::error("No rows found");
  }
}

bool fetch_data(int lv_dir) {
  // Tested here rather than by the error check: a row that cannot be read
  // is reported and the program goes on.
  // The cursor reads the row from the database at each move, the current
  // one (0) included, so what is shown is what is stored now.
  const rt::Status s = c_maint.try_fetch_relative(lv_dir, rt::into(mv_rs_pump));
  if (s == 0) {
    show_read_pump();
    return true;
  }
  if (rt::database_unreachable(s)) {
    // The server restarted and cannot be reached again, or is gone: said in
    // words; the user may try again or leave.
    rt::error(rt::sqlca.sqlerrm);
  } else if (s < 0) {
    rt::error("SQL error:" + rt::Integer(s).to_text());
    rt::sleep(2);
  }
  return false;
}

void show_read_pump() {
  mv_rs_pump_read = mv_rs_pump;
  rt::clear_form();
  // A product header gone since the fetch must not leave the code of the
  // pump shown before: the product lookup would take that pump's link.
  mv_product.set_null();
  rt::select_one("SELECT ivh_product  FROM inv_header WHERE ivh_link=? ",
                 rt::args(mv_rs_pump.rspf_prodlnk), rt::into(mv_product));
  display_data();
}

void display_data() {
  rt::display_to("rspf_prft_ctr", mv_rs_pump.rspf_prft_ctr);
  rt::display_to("rspf_pumpnum", mv_rs_pump.rspf_pumpnum);
  rt::display_to("rspf_last_price", mv_rs_pump.rspf_last_price);
  rt::display_to("rspf_class", mv_rs_pump.rspf_class);
  rt::display_to("ivh_product", mv_product);
  rt::display_to("rspf_blend", mv_rs_pump.rspf_blend);
  rt::display_to("rspf_pos_xref", mv_rs_pump.rspf_pos_xref);
  rt::display_to("rspf_tank_nbr", mv_rs_pump.rspf_tank_nbr);
  rt::display_to("rspf_use_g", mv_rs_pump.rspf_use_g);
  rt::display_to("rspf_last_dol", mv_rs_pump.rspf_last_dol);
  rt::display_to("rspf_last_gal", mv_rs_pump.rspf_last_gal);
  // The product lookup sets the tax class that the use group lookup needs.
  display_desc("rspf_prft_ctr");
  display_desc("rspf_class");
  display_desc("ivh_product");
  display_desc("rspf_use_g");
}

}  // namespace dispmnt
