// The module state of bdsched and the lookups that the driver and both
// reports share: the blend check of a delivery and the carrier of a movement.
#include "bdsched/bdsched.h"

#include "bdsched/state_file_check.h"
#include "screen/screen.h"
#include "site/site.h"
#include "sql/sql.h"

namespace bdsched {

RecParm mv_rec_parm;
CoCompanyName mv_co_company_name;
rt::Char<30> mv_city;
rt::Char<2> mv_state;

HandOver hand_over_report = output_reports;

const char* const kDefaultPathCommand = "echo $HOME/blender";
const char* const kZeroActivity = "Zero activity record has been created";

const char* const kBlendCheck =
    "SELECT fm_mv_bal.fmmb_dv_prodlnk,   COUNT(*)  FROM fm_mv_bal,inv_bilmat WHERE "
    "fm_mv_bal.fmmb_bl_prodlnk=inv_bilmat.bm_used_prodlnk AND "
    "fm_mv_bal.fmmb_dv_prodlnk=inv_bilmat.bm_prodlnk  AND fm_mv_bal.fmmb_dv_nbr=?  GROUP BY 1 "
    "HAVING COUNT(*) > 1";

const char* const kCarrierLookup =
    "SELECT p_altname.pn_company,   p_vendor.pm_fed_id  FROM p_altname,p_vendor WHERE "
    "p_altname.pn_vendor=p_vendor.pm_vendor AND p_altname.pn_vendor=?";

const char* const kRsPurchaseTables =
    "FROM sys_zip, sys_zip t2, fm_delivery, p_altname t3, p_altname t4, p_vendor t5, "
    "p_vendor t6, fm_movement, fm_lading, fm_terminal, inv_header a, inv_header b, fm_mv_bal, "
    "sys_prft_ctr "
    "WHERE sys_zip.zip_code=sys_prft_ctr.prft_zip_code "
    "AND sys_prft_ctr.prft_ctr=fm_delivery.fmd_dest_code "
    "AND t2.zip_code=fm_terminal.fmt_zip_code "
    "AND fm_lading.fml_terminal=fm_terminal.fmt_code "
    "AND fm_delivery.fmd_movement=fm_lading.fml_movement "
    "AND fm_lading.fml_movement=fm_mv_bal.fmmb_movement "
    "AND fm_mv_bal.fmmb_bl_nbr=fm_lading.fml_bl_nbr "
    "AND fm_mv_bal.fmmb_dv_nbr=fm_delivery.fmd_invoice "
    "AND t3.pn_vendor=t5.pm_vendor "
    "AND t4.pn_vendor=t6.pm_vendor "
    "AND t3.pn_vendor=fm_movement.fmm_carrier "
    "AND t4.pn_vendor=fm_lading.fml_vendor "
    "AND fm_movement.fmm_movement=fm_delivery.fmd_movement "
    "AND fm_delivery.fmd_date BETWEEN ? AND ? "
    "AND a.ivh_link=fm_mv_bal.fmmb_dv_prodlnk "
    "AND b.ivh_link=fm_mv_bal.fmmb_bl_prodlnk "
    "AND a.ivh_product IN (?,?,?,?) "
    "AND fm_delivery.fmd_dest_flag='I' "
    "ORDER BY fm_delivery.fmd_invoice";

const char* const kSales =
    "SELECT fm_delivery.fmd_invoice, fm_delivery.fmd_date, fm_delvr_d.fmdd_gross, "
    "inv_header.ivh_product, p_altname.pn_company, p_vendor.pm_fed_id "
    "FROM fm_delivery, fm_delvr_d, inv_header, p_altname, p_vendor, fm_movement "
    "WHERE fm_delivery.fmd_invoice=fm_delvr_d.fmdd_invoice "
    "AND fm_delvr_d.fmdd_prodlnk=inv_header.ivh_link "
    "AND p_altname.pn_vendor=p_vendor.pm_vendor "
    "AND p_altname.pn_vendor=fm_movement.fmm_carrier "
    "AND fm_movement.fmm_movement=fm_delivery.fmd_movement "
    "AND fm_delivery.fmd_date BETWEEN ? AND ? "
    "AND inv_header.ivh_product IN (?,?,?,?) "
    "ORDER BY 1";

void init_module() {
  rt::set_null(mv_rec_parm);
  rt::set_null(mv_co_company_name);
  mv_co_company_name.con_fiscal_month = 0;
  mv_city.set_null();
  mv_state.set_null();
  mv_state_check = {};
}

void screen_options() {
  rt::options().menu_line = 2;
  rt::options().comment_line = 23;
  rt::options().input_wrap = true;
}

rt::Params period_args() {
  const RecParm& p = mv_rec_parm;
  return rt::args(p.begdate, p.enddate, p.prod1, p.prod2, p.prod3, p.prod4);
}

// A delivery on which two products each pass yields two rows; that is still
// a blend, so the first row is taken rather than stopping the run.
void blend_check(const rt::Integer& delivery) {
  rt::select_one(kBlendCheck, rt::args(delivery), {}, rt::ManyRows::First);
}

void carrier_lookup(const rt::Integer& fmm_carrier, Carrier& carrier) {
  rt::select_one(kCarrierLookup, rt::args(fmm_carrier), rt::into(carrier), rt::ManyRows::First);
  if (rt::sqlca.sqlcode == rt::kNotFound) rt::set_null(carrier);
}

}  // namespace bdsched
