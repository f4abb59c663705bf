// The driver of bdsched: the parameter screen, then the run: the company
// row, the period's wholesale purchases of the blend products, the blend
// check of each delivery, the two reports and the hand-over of the printed
// schedule. An unattended run (unattended.cpp) is the same run without the
// screen.
#include <string>

#include "bdsched/bdsched.h"
#include "bdsched/format_asciifile_report.h"
#include "bdsched/format_blender_report.h"
#include "bdsched/state_file_check.h"
#include "screen/form.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "site/site.h"
#include "sql/sql.h"

namespace bdsched {
namespace {

// c_ws_purchase: balance lines of deliveries to customers whose delivered
// product (a) is one of the four, lifted on a lading of the period; b is the
// product on the lading.
constexpr const char* kWsPurchase =
    "SELECT DISTINCT t1.city dest_city, t1.state dest_state, t2.city origin_city, "
    "t2.state origin_state, fm_lading.fml_date, fm_mv_bal.fmmb_dv_nbr, fm_mv_bal.fmmb_dv_vol, "
    "fm_mv_bal.fmmb_bl_vol, fm_mv_bal.fmmb_movement, fm_movement.fmm_carrier, "
    "p_altname.pn_company, p_vendor.pm_fed_id, b.ivh_prodtcl, b.ivh_product "
    "FROM ar_altname, sys_zip t1, sys_zip t2, fm_mv_bal, fm_movement, fm_lading, fm_terminal, "
    "inv_header a, inv_header b, p_altname, p_vendor, fm_delivery "
    "WHERE ar_altname.an_customer=fm_delivery.fmd_dest_code "
    "AND t1.zip_code=ar_altname.an_zip_code "
    "AND t2.zip_code=fm_terminal.fmt_zip_code "
    "AND fm_delivery.fmd_movement=fm_mv_bal.fmmb_movement "
    "AND fm_delivery.fmd_invoice=fm_mv_bal.fmmb_dv_nbr "
    "AND fm_mv_bal.fmmb_movement=fm_movement.fmm_movement "
    "AND fm_mv_bal.fmmb_movement=fm_lading.fml_movement "
    "AND fm_mv_bal.fmmb_bl_nbr=fm_lading.fml_bl_nbr "
    "AND fm_mv_bal.fmmb_dv_prodlnk=a.ivh_link "
    "AND fm_mv_bal.fmmb_bl_prodlnk=b.ivh_link "
    "AND p_altname.pn_vendor=p_vendor.pm_vendor "
    "AND fm_lading.fml_terminal=fm_terminal.fmt_code "
    "AND fm_lading.fml_vendor=p_altname.pn_vendor "
    "AND fm_lading.fml_date BETWEEN ? AND ? "
    "AND a.ivh_product IN (?,?,?,?) "
    "ORDER BY fm_mv_bal.fmmb_dv_nbr";

constexpr const char* kCompany =
    "SELECT co_company_name.*,   sys_zip.city,   sys_zip.state  FROM co_company_name,sys_zip "
    "WHERE co_company_name.con_zip_code=sys_zip.zip_code";

}  // namespace

void blender_report() {
  register_bdsched_form();
  rt::open_form("blend", "bdsched");
  rt::display_form("blend");
  site::banner("Michigan Blender Report", 80);
  site::active_keys("ac");

  // Every field starts empty and every field may stay empty; the date
  // fields take only what reads as a date.
  rt::int_flag = 0;
  rt::Input(rt::into(mv_rec_parm),
            rt::fields("path", "begdate", "enddate", "prod1", "prod2", "prod3", "prod4"),
            rt::WithDefaults)
      .run();
  if (rt::int_flag) {
    rt::int_flag = 0;
    return;
  }
  report_run(true);
}

rt::Integer report_run(bool on_screen) {
  rt::Char<100> lv_cmd;
  rt::Char<20> lv_tmpfile;
  rt::Integer lv_cnt = 0;
  WsPurchase lv_rec_ws_pur;
  rt::set_null(lv_rec_ws_pur);

  // No company row leaves the name, city and state NULL: the outputs show
  // them empty.
  rt::select_one(kCompany, {}, rt::into(mv_co_company_name, mv_city, mv_state),
                 rt::ManyRows::First);

  rt::Cursor c_ws_purchase;
  c_ws_purchase.declare(kWsPurchase);
  lv_cmd = kDefaultPathCommand;
  if (mv_rec_parm.path.is_null()) mv_rec_parm.path = site::rx_shell(lv_cmd);
  lv_tmpfile = site::get_mktemp();

  format_blender_report blender;
  format_asciifile_report ascii;
  blender.start(lv_tmpfile.clipped());
  ascii.start(mv_rec_parm.path.clipped());
  lv_cnt = 0;
  if (on_screen) {
    // Drawn now: the run reads no key before the output menu.
    rt::message("Processing report... Please wait");
    rt::refresh();
  }

  // All rows of one delivery pass or fail together: the check looks at the
  // delivery alone.
  for (auto row : c_ws_purchase.each(period_args(), rt::into(lv_rec_ws_pur))) {
    blend_check(lv_rec_ws_pur.fmmb_dv_nbr);
    if (rt::sqlca.sqlcode == rt::kNotFound) continue;
    blender.output(lv_rec_ws_pur);
    ascii.output(lv_rec_ws_pur);
    lv_cnt = lv_cnt + 1;
  }

  if (lv_cnt == 0) {
    rt::set_null(lv_rec_ws_pur);
    ascii.output(lv_rec_ws_pur);
    if (on_screen) rt::display_at(kZeroActivity, 23, 1);
  }

  blender.finish();
  ascii.finish();
  check_state_file_of_run(mv_rec_parm.path.clipped(),
                          {blender.total_purchases(), blender.total_sales()});
  hand_over_report(lv_tmpfile, lv_cnt, "");
  return lv_cnt;
}

}  // namespace bdsched
