// The module state of bdsched and the program's selects: the company row,
// and the wholesale purchases, retail purchases and sales of the period,
// each with the blend check of its deliveries.
#include "bdsched/bdsched.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "bdsched/filing_of_run.h"
#include "bdsched/state_file_check.h"
#include "screen/screen.h"
#include "site/site.h"
#include "sql/sql.h"

namespace bdsched {

RecParm mv_rec_parm;
CoCompanyName mv_co_company_name;
rt::Char<30> mv_city;
rt::Char<2> mv_state;
rt::Char<1> mv_return_type;

HandOver hand_over_report = output_reports;

const char* const kDefaultPathCommand = "echo $HOME/blender";
const char* const kNoHome = "HOME is not set, so the state file has no default ($HOME/blender)";

bool home_is_set() {
  const char* home = std::getenv("HOME");
  return home && *home;
}
const char* const kZeroActivity = "Zero activity record has been created";

const char* const kCompany =
    "SELECT co_company_name.*,   sys_zip.city,   sys_zip.state  FROM co_company_name,sys_zip "
    "WHERE co_company_name.con_zip_code=sys_zip.zip_code";

// The three selects name their tables in the order they are read, joined
// by CROSS JOIN, so that a run reads the period's rows and reaches every
// other table from them by its key: SQLite takes the left side of a CROSS
// JOIN as the outer loop whatever statistics ANALYZE left it, which
// otherwise lead it to start from a small table (the terminals, the
// vendors) and scan fm_mv_bal or fm_delivery whole, a cost that grows with
// the years the database holds rather than with the month. For PostgreSQL
// a CROSS JOIN with its conditions in the WHERE clause is a join like any
// other; it plans a run's selects with hash joins (rt::ReadSnapshot).
//
// Gallons are sorted at their columns' scale (ROUND(x, 2)): a value that
// another program stored with more decimals than two (10.495 and 10.499,
// both 10.50 as DECIMAL(13,2)) sorts on SQLite as on PostgreSQL, which
// rounds it when it is stored, and rows equal at that scale stand together.
//
// The wholesale purchases: balance lines, lifted on a lading of the period,
// of deliveries to customers whose delivered product (a) is one of the four;
// b is the product on the lading. The carrier lookup of each row is the
// outer join at the end, read once for both reports (p_altname and
// p_vendor are keyed by the vendor, so it adds at most one carrier to a
// row, and a carrier not on file leaves both columns NULL: blank). The delivery's
// date, one per delivery (fm_delivery is keyed by the invoice), tells the
// blend check where to look. The rows of one delivery come in the order of
// their other columns. Rows that differ in none of the fourteen columns are
// one (the cursor's DISTINCT): the order puts them next to each other, and
// the run folds them as they come (report_run), where a DISTINCT of the
// select would sort the whole month once more, in a temporary file. The
// three columns after the fourteen follow from them (the carrier from
// fmm_carrier, the date from the delivery).
const char* const kWsPurchase =
    "SELECT t1.city dest_city, t1.state dest_state, t2.city origin_city, "
    "t2.state origin_state, fm_lading.fml_date, fm_mv_bal.fmmb_dv_nbr, fm_mv_bal.fmmb_dv_vol, "
    "fm_mv_bal.fmmb_bl_vol, fm_mv_bal.fmmb_movement, fm_movement.fmm_carrier, "
    "p_altname.pn_company, p_vendor.pm_fed_id, b.ivh_prodtcl, b.ivh_product, "
    "carrier.pn_company, carrier_vendor.pm_fed_id, fm_delivery.fmd_date "
    "FROM fm_lading CROSS JOIN fm_mv_bal CROSS JOIN fm_delivery CROSS JOIN inv_header a "
    "CROSS JOIN inv_header b CROSS JOIN fm_movement CROSS JOIN fm_terminal "
    "CROSS JOIN sys_zip t2 CROSS JOIN ar_altname CROSS JOIN sys_zip t1 CROSS JOIN p_altname "
    "CROSS JOIN p_vendor "
    "LEFT JOIN (p_altname carrier JOIN p_vendor carrier_vendor "
    "ON carrier_vendor.pm_vendor=carrier.pn_vendor) ON carrier.pn_vendor=fm_movement.fmm_carrier "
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
    "ORDER BY fm_mv_bal.fmmb_dv_nbr, b.ivh_product NULLS FIRST, p_altname.pn_company NULLS FIRST, "
    "fm_lading.fml_date NULLS FIRST, t2.city NULLS FIRST, t2.state NULLS FIRST, "
    "ROUND(fm_mv_bal.fmmb_bl_vol, 2) NULLS FIRST, ROUND(fm_mv_bal.fmmb_dv_vol, 2) NULLS FIRST, "
    "p_vendor.pm_fed_id NULLS FIRST, b.ivh_prodtcl NULLS FIRST, t1.city NULLS FIRST, "
    "t1.state NULLS FIRST, fm_mv_bal.fmmb_movement NULLS FIRST, "
    "fm_movement.fmm_carrier NULLS FIRST";

// Deliveries, dated within the period, to a profit center of the company
// (destination flag "I"), whose delivered product (a) is one of the four; b
// is the product on the lading.
const char* const kRsPurchase =
    "SELECT sys_zip.city dest_city, sys_zip.state dest_state, t2.city origin_city, "
    "t2.state origin_state, fm_delivery.fmd_invoice, fm_delivery.fmd_date, "
    "fm_mv_bal.fmmb_bl_vol, t3.pn_company carrier_name, t4.pn_company supply_name, "
    "t5.pm_fed_id carrier_fed_id, t6.pm_fed_id supply_fed_id, b.ivh_prodtcl, b.ivh_product "
    "FROM fm_delivery CROSS JOIN sys_prft_ctr CROSS JOIN sys_zip CROSS JOIN fm_mv_bal "
    "CROSS JOIN fm_lading CROSS JOIN inv_header a CROSS JOIN inv_header b "
    "CROSS JOIN fm_movement CROSS JOIN p_altname t3 CROSS JOIN p_vendor t5 "
    "CROSS JOIN p_altname t4 CROSS JOIN p_vendor t6 CROSS JOIN fm_terminal "
    "CROSS JOIN sys_zip t2 "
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
    "ORDER BY fm_delivery.fmd_invoice, b.ivh_product NULLS FIRST, t4.pn_company NULLS FIRST, "
    "fm_delivery.fmd_date NULLS FIRST, t2.city NULLS FIRST, t2.state NULLS FIRST, "
    "ROUND(fm_mv_bal.fmmb_bl_vol, 2) NULLS FIRST, t6.pm_fed_id NULLS FIRST, "
    "b.ivh_prodtcl NULLS FIRST, "
    "sys_zip.city NULLS FIRST, sys_zip.state NULLS FIRST, t3.pn_company NULLS FIRST, "
    "t5.pm_fed_id NULLS FIRST";

// Every delivery line of a blend product within the period, wholesale or
// retail, with its gross gallons and its carrier. The customer lookup that
// the printed schedule ran for every sale is the outer join at the end
// (fm_delivery and ar_altname are keyed, so a sale has at most one
// customer); the customer's number, never NULL on file, tells a customer
// whose names are NULL from no customer at all.
const char* const kSales =
    "SELECT fm_delivery.fmd_invoice, fm_delivery.fmd_date, fm_delvr_d.fmdd_gross, "
    "inv_header.ivh_product, p_altname.pn_company, p_vendor.pm_fed_id, ar_altname.an_name, "
    "ar_altname.an_first_name, ar_altname.an_company, ar_altname.an_customer "
    "FROM fm_delivery CROSS JOIN fm_delvr_d CROSS JOIN inv_header CROSS JOIN fm_movement "
    "CROSS JOIN p_altname CROSS JOIN p_vendor "
    "LEFT JOIN ar_altname ON ar_altname.an_customer=fm_delivery.fmd_dest_code "
    "WHERE fm_delivery.fmd_invoice=fm_delvr_d.fmdd_invoice "
    "AND fm_delvr_d.fmdd_prodlnk=inv_header.ivh_link "
    "AND p_altname.pn_vendor=p_vendor.pm_vendor "
    "AND p_altname.pn_vendor=fm_movement.fmm_carrier "
    "AND fm_movement.fmm_movement=fm_delivery.fmd_movement "
    "AND fm_delivery.fmd_date BETWEEN ? AND ? "
    "AND inv_header.ivh_product IN (?,?,?,?) "
    "ORDER BY 1, inv_header.ivh_product NULLS FIRST, ROUND(fm_delvr_d.fmdd_gross, 2) NULLS FIRST, "
    "p_altname.pn_company NULLS FIRST, p_vendor.pm_fed_id NULLS FIRST";

// A select of the period's deliveries, restricted to a range of their
// numbers: SQLite then reads the deliveries by their key, in invoice order,
// and the other tables' pages come in that order too, where the date's
// index visits them scattered.
namespace {
std::string of_invoices(const char* select) {
  std::string s = select;
  return s.insert(s.find(" ORDER BY "), " AND fm_delivery.fmd_invoice BETWEEN ? AND ?");
}
}  // namespace
const std::string kRsPurchaseOfInvoices = of_invoices(kRsPurchase);
const std::string kSalesOfInvoices = of_invoices(kSales);

void init_module() {
  rt::set_null(mv_rec_parm);
  rt::set_null(mv_co_company_name);
  mv_co_company_name.con_fiscal_month = 0;
  mv_city.set_null();
  mv_state.set_null();
  mv_return_type = "O";
  mv_filing.reset();
  mv_state_check = {};
}

void screen_options() {
  rt::options().menu_line = 2;
  rt::options().comment_line = 23;
  rt::options().input_wrap = true;
}

// The blend check of a delivery: a delivery is a blend of ours when, for a
// product delivered on it, two or more pairs of one of its balance lines and
// a bill-of-material row make that product from the lifted one.
//
// kBlends gives the deliveries dated within the period that are, in
// ascending order; one that qualifies with two products comes twice.
// fm_delivery is keyed by the invoice, so joining it counts each balance
// line once.
const char* const kBlends =
    "SELECT fm_mv_bal.fmmb_dv_nbr FROM fm_delivery CROSS JOIN fm_mv_bal CROSS JOIN inv_bilmat "
    "WHERE fm_delivery.fmd_date BETWEEN ? AND ? "
    "AND fm_mv_bal.fmmb_dv_nbr=fm_delivery.fmd_invoice "
    "AND fm_mv_bal.fmmb_bl_prodlnk=inv_bilmat.bm_used_prodlnk "
    "AND fm_mv_bal.fmmb_dv_prodlnk=inv_bilmat.bm_prodlnk "
    "GROUP BY fm_mv_bal.fmmb_dv_nbr, fm_mv_bal.fmmb_dv_prodlnk HAVING COUNT(*) > 1 ORDER BY 1";

const char* const kPeriodDeliveries =
    "SELECT COUNT(*) FROM fm_delivery WHERE fm_delivery.fmd_date BETWEEN ? AND ?";

// kBlendCheck is the check of one delivery on its own: a row found is a
// blend.
const char* const kBlendCheck =
    "SELECT fm_mv_bal.fmmb_dv_prodlnk,   COUNT(*)  FROM fm_mv_bal,inv_bilmat WHERE "
    "fm_mv_bal.fmmb_bl_prodlnk=inv_bilmat.bm_used_prodlnk AND "
    "fm_mv_bal.fmmb_dv_prodlnk=inv_bilmat.bm_prodlnk  AND fm_mv_bal.fmmb_dv_nbr=?  GROUP BY 1 "
    "HAVING COUNT(*) > 1";

BlendCheck::BlendCheck(rt::Loc loc) {
  const RecParm& p = mv_rec_parm;
  rt::Integer lv_blend;
  rt::Cursor c_blends;
  c_blends.declare(kBlends, loc);
  for (auto row : c_blends.each(rt::args(p.begdate, p.enddate), rt::into(lv_blend), loc)) {
    if (lv_blend.is_null()) continue;
    // An INTEGER fits in 32 bits: half the memory of a month's blends.
    const auto d = static_cast<std::int32_t>(lv_blend.get());
    // The select gives the deliveries in ascending order (ORDER BY 1), a
    // delivery once for each product that makes it a blend: kept once each,
    // the list stays sorted for passes()' binary search.
    assert(blends_.empty() || blends_.back() <= d);
    if (blends_.empty() || blends_.back() != d) blends_.push_back(d);
  }
  blends_.shrink_to_fit();
}

bool BlendCheck::passes(const rt::Integer& delivery, const rt::Date& date, rt::Loc loc) {
  if (delivery.is_null()) return false;
  const long long d = delivery.get();
  const RecParm& p = mv_rec_parm;
  if (p.begdate <= date && date <= p.enddate)
    return std::binary_search(blends_.begin(), blends_.end(), d);
  // A wholesale purchase lifted within the period but delivered outside it
  // (or on no date): checked on its own, once for its rows, which the
  // wholesale cursor gives together, in ascending delivery number (the
  // retail purchases and the sales are all dated within the period).
  assert(checked_.is_null() || checked_.get() <= d);
  if (!checked_.is_null() && checked_.get() == d) return checked_passes_;
  rt::select_one(kBlendCheck, rt::args(delivery), {}, rt::ManyRows::First, loc);
  checked_ = delivery;
  checked_passes_ = rt::sqlca.sqlcode == 0;
  return checked_passes_;
}

std::optional<std::vector<BlendCheck::Range>> BlendCheck::invoice_ranges() const {
  // A gap of more numbers than this between two blend deliveries begins a
  // new range: at most that many other deliveries are read for each blend
  // delivery, and a month whose numbers follow each other is one range.
  constexpr std::int64_t kGap = 64;
  // More ranges than one for every this many blend deliveries do not pay
  // for their statements.
  constexpr size_t kBlendsPerRange = 64;
  std::vector<Range> ranges;
  for (std::int32_t d : blends_) {
    if (!ranges.empty() && std::int64_t(d) - ranges.back().last <= kGap)
      ranges.back().last = d;
    else
      ranges.push_back({d, d});
  }
  if (ranges.size() > 1 + blends_.size() / kBlendsPerRange) return std::nullopt;
  return ranges;
}

double BlendCheck::share_below(const rt::Integer& delivery) const {
  if (blends_.empty() || delivery.is_null()) return 0;
  const auto below = std::lower_bound(blends_.begin(), blends_.end(), delivery.get());
  return double(below - blends_.begin()) / double(blends_.size());
}

rt::Params period_args() {
  const RecParm& p = mv_rec_parm;
  return rt::args(p.begdate, p.enddate, p.prod1, p.prod2, p.prod3, p.prod4);
}

rt::Params period_args(const rt::Integer& first, const rt::Integer& last) {
  const RecParm& p = mv_rec_parm;
  return rt::args(p.begdate, p.enddate, p.prod1, p.prod2, p.prod3, p.prod4, first, last);
}

}  // namespace bdsched
