// The reference report run: the driver's loop, the blend check and carrier
// lookup, the printed schedule and the state file, as the program first ran
// them, statement for statement; but for two faults mended since, which it
// holds as mended: gallons compared at their columns' scale (ROUND(x, 2)),
// and gallons below zero that round to no gallon written as an empty field.
#include "bdsched/reference_run.h"

#include <array>
#include <cctype>

#include "format/mask.h"
#include "report/report.h"
#include "site/site.h"
#include "sql/sql.h"

namespace bdsched::reference {
namespace {

// --- module state and shared statements -------------------------------------

RecParm mv_rec_parm;
// Company name and address, loaded once by report_run and read by both reports. Together with
// mv_rec_parm they are shared by the whole module, so two runs must not overlap.
CoCompanyName mv_co_company_name;
rt::Char<30> mv_city;
rt::Char<2> mv_state;

// RT_FIELDS lists the fields in the order of the kWsPurchase select list, fourteen on both sides.
// A column added, dropped or moved in one must change in the other.
struct WsPurchase {
  rt::Char<30> dest_city;
  rt::Char<2> dest_state;
  rt::Char<30> origin_city;
  rt::Char<2> origin_state;
  rt::Date fml_date;
  rt::Integer fmmb_dv_nbr;
  rt::Decimal<13, 2> fmmb_dv_vol;
  rt::Decimal<13, 2> fmmb_bl_vol;
  rt::Integer fmmb_movement;
  rt::Integer fmm_carrier;
  rt::Char<30> pn_company;
  rt::Char<11> pm_fed_id;
  rt::Char<5> ivh_prodtcl;
  rt::Char<16> ivh_product;
  RT_FIELDS(dest_city, dest_state, origin_city, origin_state, fml_date, fmmb_dv_nbr, fmmb_dv_vol,
            fmmb_bl_vol, fmmb_movement, fmm_carrier, pn_company, pm_fed_id, ivh_prodtcl,
            ivh_product)
};

struct Carrier {
  rt::Char<30> pn_company;
  rt::Char<11> pm_fed_id;
  RT_FIELDS(pn_company, pm_fed_id)
};

// Alias a is the delivered product and b the billed one: the product filter tests a, while the
// code and product that come back are b's. The ORDER BY names all fourteen selected columns, so
// the order of the distinct rows is fully settled. The rounding is repeated there so that the sort
// uses the same values that DISTINCT compares.
constexpr const char* kWsPurchase =
    "SELECT DISTINCT t1.city dest_city, t1.state dest_state, t2.city origin_city, "
    "t2.state origin_state, fm_lading.fml_date, fm_mv_bal.fmmb_dv_nbr, "
    "ROUND(fm_mv_bal.fmmb_dv_vol, 2), ROUND(fm_mv_bal.fmmb_bl_vol, 2), fm_mv_bal.fmmb_movement, "
    "fm_movement.fmm_carrier, p_altname.pn_company, p_vendor.pm_fed_id, b.ivh_prodtcl, "
    "b.ivh_product "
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
    "ORDER BY fm_mv_bal.fmmb_dv_nbr, b.ivh_product NULLS FIRST, p_altname.pn_company NULLS FIRST, "
    "fm_lading.fml_date NULLS FIRST, t2.city NULLS FIRST, t2.state NULLS FIRST, "
    "ROUND(fm_mv_bal.fmmb_bl_vol, 2) NULLS FIRST, ROUND(fm_mv_bal.fmmb_dv_vol, 2) NULLS FIRST, "
    "p_vendor.pm_fed_id NULLS FIRST, b.ivh_prodtcl NULLS FIRST, t1.city NULLS FIRST, "
    "t1.state NULLS FIRST, fm_mv_bal.fmmb_movement NULLS FIRST, "
    "fm_movement.fmm_carrier NULLS FIRST";

// The company columns come first, then city and state, which is the order of the targets in
// report_run. There is no filter on company, so the caller takes the first row.
constexpr const char* kCompany =
    "SELECT co_company_name.*,   sys_zip.city,   sys_zip.state  FROM co_company_name,sys_zip "
    "WHERE co_company_name.con_zip_code=sys_zip.zip_code";

// Yields a row just when some delivered product on the delivery matches more than one balance and
// bill-of-material pair. A product matched by two components counts 2 and is returned; one matched
// by a single component counts 1 and HAVING drops it, which the callers see as kNotFound.
const char* const kBlendCheck =
    "SELECT fm_mv_bal.fmmb_dv_prodlnk,   COUNT(*)  FROM fm_mv_bal,inv_bilmat WHERE "
    "fm_mv_bal.fmmb_bl_prodlnk=inv_bilmat.bm_used_prodlnk AND "
    "fm_mv_bal.fmmb_dv_prodlnk=inv_bilmat.bm_prodlnk  AND fm_mv_bal.fmmb_dv_nbr=?  GROUP BY 1 "
    "HAVING COUNT(*) > 1";

const char* const kCarrierLookup =
    "SELECT p_altname.pn_company,   p_vendor.pm_fed_id  FROM p_altname,p_vendor WHERE "
    "p_altname.pn_vendor=p_vendor.pm_vendor AND p_altname.pn_vendor=?";

// Shared tail for the two internal purchase queries, which differ in their select lists. Aliases
// t3 and t5 are the carrier, t4 and t6 the supplier, and t2 is the origin terminal's zip code;
// both select lists depend on these names. Here the period is tested on the delivery date, not the
// lading date as in kWsPurchase, and the destination comes from sys_prft_ctr.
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
    "ORDER BY fm_delivery.fmd_invoice, b.ivh_product NULLS FIRST, t4.pn_company NULLS FIRST, "
    "fm_delivery.fmd_date NULLS FIRST, t2.city NULLS FIRST, t2.state NULLS FIRST, "
    "ROUND(fm_mv_bal.fmmb_bl_vol, 2) NULLS FIRST, t6.pm_fed_id NULLS FIRST, "
    "b.ivh_prodtcl NULLS FIRST, "
    "sys_zip.city NULLS FIRST, sys_zip.state NULLS FIRST, t3.pn_company NULLS FIRST, "
    "t5.pm_fed_id NULLS FIRST";

// Used by both reports, so a change to the columns must be carried into the fetch list in
// format_blender_report::last_row and into AsciiSales. ORDER BY 1 means the invoice number, so
// that column has to stay first.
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
    "ORDER BY 1, inv_header.ivh_product NULLS FIRST, ROUND(fm_delvr_d.fmdd_gross, 2) NULLS FIRST, "
    "p_altname.pn_company NULLS FIRST, p_vendor.pm_fed_id NULLS FIRST";

// The order is that of the placeholders in kWsPurchase, kRsPurchaseTables and kSales: begin date,
// end date, then the four products. It reads mv_rec_parm, so report_run must have stored the
// parameters first.
rt::Params period_args() {
  const RecParm& p = mv_rec_parm;
  return rt::args(p.begdate, p.enddate, p.prod1, p.prod2, p.prod3, p.prod4);
}

// Fetches into no target; the answer is left in rt::sqlca.sqlcode. Callers must test it before
// running another statement, because the next one replaces it. kNotFound means the delivery is not
// a blend and the row is skipped.
void blend_check(const rt::Integer& delivery) {
  rt::select_one(kBlendCheck, rt::args(delivery), {}, rt::ManyRows::First);
}

void carrier_lookup(const rt::Integer& fmm_carrier, Carrier& carrier) {
  rt::select_one(kCarrierLookup, rt::args(fmm_carrier), rt::into(carrier), rt::ManyRows::First);
  // The callers reuse one Carrier from row to row, so without this a row whose carrier is unknown
  // would show the carrier of the row before.
  if (rt::sqlca.sqlcode == rt::kNotFound) rt::set_null(carrier);
}

// --- the printed schedule ----------------------------------------------------

constexpr const char* kLandscape = "\x1b&l1O";
// Both masks are seven characters wide, so totals line up under the row amounts. kTotal has no
// place for a sign, which is why print_total chooses between them.
constexpr const char* kGallons = "---,--#";
constexpr const char* kTotal = "###,###";

// Built when the program starts, by joining the select list to the shared tail. The blank after
// ivh_product keeps the column name apart from FROM.
const std::string kRsPurchase =
    "SELECT sys_zip.city dest_city, sys_zip.state dest_state, t2.city origin_city, "
    "t2.state origin_state, fm_delivery.fmd_invoice, fm_delivery.fmd_date, "
    "fm_mv_bal.fmmb_bl_vol, t3.pn_company carrier_name, t4.pn_company supply_name, "
    "t5.pm_fed_id carrier_fed_id, t6.pm_fed_id supply_fed_id, b.ivh_product " +
    std::string(kRsPurchaseTables);

const char* const kCustomerLookup =
    "SELECT ar_altname.an_name,   ar_altname.an_first_name,   ar_altname.an_company  FROM "
    "fm_delivery,ar_altname WHERE fm_delivery.fmd_dest_code=ar_altname.an_customer AND "
    "fm_delivery.fmd_invoice=?";

// Same order as the kRsPurchase select list. It has no ivh_prodtcl, since the printed schedule
// shows no product code.
struct RsPurchase {
  rt::Char<30> dest_city;
  rt::Char<2> dest_state;
  rt::Char<30> origin_city;
  rt::Char<2> origin_state;
  rt::Integer fmd_invoice;
  rt::Date fmd_date;
  rt::Decimal<13, 2> fmmb_bl_vol;
  rt::Char<30> carrier_name;
  rt::Char<30> supply_name;
  rt::Char<11> carrier_fed_id;
  rt::Char<11> supply_fed_id;
  rt::Char<16> ivh_product;
  RT_FIELDS(dest_city, dest_state, origin_city, origin_state, fmd_invoice, fmd_date, fmmb_bl_vol,
            carrier_name, supply_name, carrier_fed_id, supply_fed_id, ivh_product)
};

// Filled in two steps: the first six fields by the kSales cursor, the last three by the customer
// lookup for that invoice. A fetch therefore leaves the name fields as the previous row left them.
struct Sales {
  rt::Integer fmd_invoice;
  rt::Date fmd_date;
  rt::Decimal<13, 2> fmdd_gross;
  rt::Char<16> ivh_product;
  rt::Char<30> pn_company;
  rt::Char<11> pm_fed_id;
  rt::Char<30> an_name;
  rt::Char<30> an_first_name;
  rt::Char<30> an_company;
  RT_FIELDS(fmd_invoice, fmd_date, fmdd_gross, ivh_product, pn_company, pm_fed_id, an_name,
            an_first_name, an_company)
};

class format_blender_report : public rt::Report {
 public:
  format_blender_report()
      : Report({.top_margin = 0,
                .bottom_margin = 0,
                .left_margin = 0,
                .right_margin = 170,
                .page_length = 49},
               {.page_header = true}) {}

  // The row is stored first because every_row reads it from row_. begin_row has to come before
  // every_row: the header of page 1 sets total_gal to zero, and running it later would wipe out
  // gallons already added.
  void output(const WsPurchase& row) {
    row_ = row;
    begin_row();
    every_row();
  }

 protected:
  void page_header() override;
  void every_row();
  void last_row() override;
  // report_run hands this report no row at all when no purchase passes the blend check, whereas
  // the state file then gets a null row. The closing sections and totals must still be printed in
  // that case.
  bool runs_last_row() const override { return true; }

 private:
  void print_purchase_line(const rt::Char<30>& carrier_name, const rt::Char<11>& carrier_fed_id,
                           const rt::Char<30>& origin_city, const rt::Char<2>& origin_state,
                           const rt::Char<30>& dest_city, const rt::Char<2>& dest_state,
                           const rt::Char<30>& supplier, const rt::Char<11>& supplier_fed_id,
                           const rt::Date& date, const rt::Integer& document,
                           const rt::Decimal<13, 2>& gallons);
  void print_total(const char* label, const rt::Decimal<13, 2>& total);

  // The members below last for the whole report: the header loads fein and lic once, and total_gal
  // runs on from every_row into last_row.
  WsPurchase row_;
  rt::Char<15> fein;
  rt::Char<15> lic;
  rt::Decimal<13, 2> total_gal;
  Carrier lv_carrier;
  RsPurchase lv_rec_rs_pur;
  rt::Decimal<13, 2> lv_tot_sls_gal;
  Sales lv_rec_sales;
};

void format_blender_report::page_header() {
  // Loading the parameters and zeroing the total belong to page 1 alone; doing it on a later page
  // would lose the purchases summed so far. The other branch prints an empty line, so the heading
  // takes the same number of lines on every page.
  if (pageno() == 1) {
    fein = site::get_param(9008);
    lic = site::get_param(10004);
    total_gal = 0;
    print().col(1).text(kLandscape).end();
  } else {
    print().end();
  }
  print()
      .col(1)
      .text("Blender Schedule of Sales and Purchases")
      .col(170)
      .value(rt::Numeric(pageno()), "Page <<<<")
      .end();
  skip(1);
  print().col(142).text("Product: BioDiesel").end();
  print()
      .col(1)
      .text("Company Name: ")
      .clipped(mv_co_company_name.con_name)
      .col(60)
      .text("FEIN: ")
      .value(fein)
      .col(100)
      .text("License: ")
      .value(lic)
      .col(154)
      .text("Report Period: ")
      .value(mv_rec_parm.enddate, "MM/YYYY")
      .end();
  skip(1);
  print().col(1).text("Gallons of blended fuel").end();
  skip(3);
  print()
      .col(4)
      .text("Carrier")
      .col(18)
      .text("Carrier")
      .col(34)
      .text("------------ Point of -------------")
      .col(74)
      .text("------- Purchased from / Sold to -------")
      .col(123)
      .text("Date")
      .col(134)
      .text("Document")
      .col(150)
      .text("------- Gallons -------")
      .end();
  print()
      .col(5)
      .text("Name")
      .col(19)
      .text("FEIN")
      .col(28)
      .text("Mode")
      .col(36)
      .text("Origin")
      .col(56)
      .text("Destination")
      .col(80)
      .text("Name")
      .col(107)
      .text("FEIN")
      .col(121)
      .text("Shipped")
      .col(135)
      .text("Number")
      .col(152)
      .text("Net")
      .col(166)
      .text("Gross")
      .end();
  skip(2);
}

void format_blender_report::print_purchase_line(
    const rt::Char<30>& carrier_name, const rt::Char<11>& carrier_fed_id,
    const rt::Char<30>& origin_city, const rt::Char<2>& origin_state, const rt::Char<30>& dest_city,
    const rt::Char<2>& dest_state, const rt::Char<30>& supplier,
    const rt::Char<11>& supplier_fed_id, const rt::Date& date, const rt::Integer& document,
    const rt::Decimal<13, 2>& gallons) {
  // Cuts keep the columns from running into each other. A city takes at most 15 characters, then a
  // blank and two for the state, 18 in all: an origin starting at column 34 ends at 51, before the
  // destination at 54. The same gallons go under both Net and Gross, and the mode is always J.
  print()
      .col(1)
      .part(carrier_name, 1, 12)
      .col(16)
      .part(carrier_fed_id, 1, 10)
      .col(30)
      .text("J")
      .col(34)
      .clipped(origin_city, 1, 15)
      .text(" ")
      .value(origin_state)
      .col(54)
      .clipped(dest_city, 1, 15)
      .text(" ")
      .value(dest_state)
      .col(74)
      .value(supplier)
      .col(105)
      .value(supplier_fed_id)
      .col(120)
      .value(date, "MM/DD/YYYY")
      .col(130)
      .value(document)
      .col(150)
      .value(gallons, kGallons)
      .col(165)
      .value(gallons, kGallons)
      .end();
}

// The row holds just the carrier's number, so name and id are looked up here; pn_company and
// pm_fed_id in the row itself belong to the supplier. An unknown carrier leaves those two columns
// empty and the line is still printed and summed.
void format_blender_report::every_row() {
  carrier_lookup(row_.fmm_carrier, lv_carrier);
  print_purchase_line(lv_carrier.pn_company, lv_carrier.pm_fed_id, row_.origin_city,
                      row_.origin_state, row_.dest_city, row_.dest_state, row_.pn_company,
                      row_.pm_fed_id, row_.fml_date, row_.fmmb_dv_nbr, row_.fmmb_bl_vol);
  total_gal = total_gal + row_.fmmb_bl_vol;
}

void format_blender_report::print_total(const char* label, const rt::Decimal<13, 2>& total) {
  // A total of 1250 uses kTotal; one of -1250 needs kGallons, which has room for the minus sign.
  const char* mask = total < 0 ? kGallons : kTotal;
  print().col(150).text("______________________").end();
  skip(1);
  print().col(130).text(label).col(150).value(total, mask).col(165).value(total, mask).end();
}

// Adds the internal purchases to the total that every_row began, prints that total, then lists the
// sales with a total of their own. Both cursors run with the period and products of the main
// query.
void format_blender_report::last_row() {
  const rt::Params period = period_args();

  rt::Cursor c_rs_purchase;
  c_rs_purchase.declare(kRsPurchase);
  for (auto row : c_rs_purchase.each(period, rt::into(lv_rec_rs_pur))) {
    blend_check(lv_rec_rs_pur.fmd_invoice);
    if (rt::sqlca.sqlcode == rt::kNotFound) continue;
    const RsPurchase& p = lv_rec_rs_pur;
    print_purchase_line(p.carrier_name, p.carrier_fed_id, p.origin_city, p.origin_state,
                        p.dest_city, p.dest_state, p.supply_name, p.supply_fed_id, p.fmd_date,
                        p.fmd_invoice, p.fmmb_bl_vol);
    // total_gal is not reset before this loop, so Total Purchases covers the rows sent through
    // output as well as these. Rows failing the blend check are neither printed nor added.
    total_gal = total_gal + p.fmmb_bl_vol;
  }
  print_total("Total Purchases:", total_gal);
  skip(2);

  rt::Cursor c_ws_rs_sales;
  c_ws_rs_sales.declare(kSales);
  lv_tot_sls_gal = 0;
  Sales& s = lv_rec_sales;
  // Six targets for the six columns of kSales; the customer name fields are left out because the
  // query does not return them.
  for (auto row : c_ws_rs_sales.each(period, rt::into(s.fmd_invoice, s.fmd_date, s.fmdd_gross,
                                                      s.ivh_product, s.pn_company, s.pm_fed_id))) {
    blend_check(s.fmd_invoice);
    // Must be tested before the customer lookup below, which sets sqlcode anew.
    if (rt::sqlca.sqlcode == rt::kNotFound) continue;
    rt::select_one(kCustomerLookup, rt::args(s.fmd_invoice),
                   rt::into(s.an_name, s.an_first_name, s.an_company), rt::ManyRows::First);
    // A sale without a matching customer is kept and labelled. The first name and company are
    // cleared as well, since they may still hold the previous customer's values and would go into
    // set_cust_name with the label.
    if (rt::sqlca.sqlcode == rt::kNotFound) {
      s.an_name = "Retail Sale";
      s.an_first_name.set_null();
      s.an_company.set_null();
    }
    // The finished name replaces an_name in the record, so the next row relies on the lookup, or
    // on the branch above, to set it again.
    s.an_name = site::set_cust_name(s.an_name, s.an_first_name, s.an_company);
    // Uses the column positions of print_purchase_line but leaves origin, destination and the
    // second FEIN blank. The customer stands where a purchase shows its supplier.
    print()
        .col(1)
        .part(s.pn_company, 1, 12)
        .col(16)
        .part(s.pm_fed_id, 1, 10)
        .col(30)
        .text("J")
        .col(74)
        .value(s.an_name)
        .col(120)
        .value(s.fmd_date, "mm/dd/yyyy")
        .col(130)
        .value(s.fmd_invoice)
        .col(150)
        .value(s.fmdd_gross, kGallons)
        .col(165)
        .value(s.fmdd_gross, kGallons)
        .end();
    lv_tot_sls_gal = lv_tot_sls_gal + s.fmdd_gross;
  }
  print_total("Total Sales:", lv_tot_sls_gal);
}

// --- the state file ------------------------------------------------------------

struct RsAsciiPurchase {
  rt::Char<30> dest_city;
  rt::Char<2> dest_state;
  rt::Char<30> origin_city;
  rt::Char<2> origin_state;
  rt::Integer fmd_invoice;
  rt::Date fmd_date;
  rt::Decimal<13, 2> fmmb_bl_vol;
  rt::Char<30> carrier_name;
  rt::Char<30> supply_name;
  rt::Char<11> carrier_fed_id;
  rt::Char<11> supply_fed_id;
  // The one field that RsPurchase lacks; purchase_codes needs it. It stands before ivh_product, as
  // in the select list in last_row.
  rt::Char<5> ivh_prodtcl;
  rt::Char<16> ivh_product;
  RT_FIELDS(dest_city, dest_state, origin_city, origin_state, fmd_invoice, fmd_date, fmmb_bl_vol,
            carrier_name, supply_name, carrier_fed_id, supply_fed_id, ivh_prodtcl, ivh_product)
};

// Matches the six columns of kSales in order. The state file shows no customer, so no name fields
// are needed.
struct AsciiSales {
  rt::Integer fmd_invoice;
  rt::Date fmd_date;
  rt::Decimal<13, 2> fmdd_gross;
  rt::Char<16> ivh_product;
  rt::Char<30> pn_company;
  rt::Char<11> pm_fed_id;
  RT_FIELDS(fmd_invoice, fmd_date, fmdd_gross, ivh_product, pn_company, pm_fed_id)
};

constexpr const char* kDate = "mmddyyyy";
// Serves for document numbers and also, in retail_gallons, for gallons of zero or more. It has no
// sign position, hence the separate mask for negative amounts.
constexpr const char* kDocument = "<<<<<<<<<";
constexpr const char* kNegative = "-<<<<<<<<";

// Recognises the null row that report_run sends when no purchase qualified. A fetched row cannot
// look like this, because its fmmb_dv_nbr took part in an equality join and so is not null.
bool is_zero_activity(const WsPurchase& row) {
  for (const rt::Value* v : rt::args(row))
    if (!v->is_null()) return false;
  return true;
}

// Year, month and day followed by six fixed zeros where a time would stand: 15 December 2024 gives
// 20241215000000.
std::string date_stamp() {
  rt::Date today = rt::today_date();
  return rt::format(rt::Numeric(rt::year(today)), "<<<<") +
         rt::format(rt::Numeric(rt::month(today)), "&<") +
         rt::format(rt::Numeric(rt::day(today)), "&<") + "000000";
}

// Gallons below zero that round to no gallon: no digit and no sign, an
// empty field (not the blank the mask keeps for a sign).
std::string below_zero(const rt::Decimal<13, 2>& gallons) {
  std::string s = rt::format(gallons, kNegative);
  // A result of nothing but blanks becomes an empty string; one with a digit or sign, as for -12,
  // is returned as formatted.
  return s.find_first_not_of(' ') == std::string::npos ? "" : s;
}

std::string retail_gallons(const rt::Decimal<13, 2>& gallons) {
  return gallons < 0 ? below_zero(gallons) : rt::format(gallons, kDocument);
}

// Drops the separator from an id. In 12-3456789 the third character is no digit, so characters 1
// to 2 and 4 to 11 are joined as 123456789; in 123456789 it is a digit and the id is kept whole.
// The null test comes first so that a null id is never indexed. With keep_first_two, blanks in the
// first two characters stay, which matters for a blank or short id.
template <int N>
std::string fed_id_of(const rt::Char<N>& id, bool keep_first_two) {
  if (!id.is_null() && std::isdigit(static_cast<unsigned char>(id.sub(3, 3)[0])))
    return rt::rtrim_blanks(id.sub(1, 11));
  std::string first = keep_first_two ? id.sub(1, 2) : rt::rtrim_blanks(id.sub(1, 2));
  return first + rt::rtrim_blanks(id.sub(4, 11));
}

// Writes one line of 35 fields per row. The product and schedule codes travel through the members
// miprod and lv_sch: a codes method sets them, then common_fields copies them into the line, so
// that order must be kept in every loop.
class format_asciifile_report : public rt::Report {
 public:
  format_asciifile_report()
      : Report({.top_margin = 0,
                .bottom_margin = 0,
                .left_margin = 0,
                .right_margin = 132,
                .page_length = 1},
               {.first_page_header = true}) {}

  // begin_row precedes every_row because the first page header loads fein, lic and lv_trans_mode,
  // which every_row puts into the line.
  void output(const WsPurchase& row) {
    row_ = row;
    begin_row();
    every_row();
  }

 protected:
  void first_page_header() override;
  void every_row();
  void last_row() override;

 private:
  class Fields {
   public:
    // Numbered from 1, so f[1] is the first field and f[35] the last; n must stay in that range,
    // as it is not checked.
    std::string& operator[](int n) { return f_[size_t(n - 1)]; }
    // Puts a star between fields, 34 in all. Fields never assigned are empty but keep their stars,
    // so later fields hold their positions.
    std::string line() const {
      std::string out = f_[0];
      for (size_t i = 1; i < f_.size(); ++i) out += "*" + f_[i];
      return out;
    }

   private:
    std::array<std::string, 35> f_;
  };

  Fields common_fields();
  void purchase_codes(const rt::Char<5>& ivh_prodtcl, const rt::Char<16>& ivh_product);
  void sales_codes(const rt::Char<16>& ivh_product);

  WsPurchase row_;
  rt::Char<15> fein;
  rt::Char<15> lic;
  rt::Char<2> lv_trans_mode;
  Carrier lv_carrier;
  rt::Char<2> lv_sch;
  rt::Char<3> miprod;
  RsAsciiPurchase lv_rec_rs_pur;
  AsciiSales lv_rec_sales;
};

void format_asciifile_report::first_page_header() {
  fein = site::get_param(9008);
  lic = site::get_param(10004);
  lv_trans_mode = "J_";
}

// Fills the fields that purchases, internal purchases and sales have in common; the caller adds
// the rest. miprod and lv_sch must already be set for the current row.
format_asciifile_report::Fields format_asciifile_report::common_fields() {
  Fields f;
  f[1] = "MI";
  f[2] = "A";
  f[3] = "O";
  f[4] = "BL";
  f[5] = rt::format(mv_rec_parm.enddate, kDate);
  f[6] = lv_sch.clipped();
  f[7] = miprod.sub(1, 3);
  f[9] = fed_id_of(fein, true);
  f[10] = lic.clipped();
  // Repeats the id from field 9, so it has to follow that assignment.
  f[12] = f[9];
  f[35] = date_stamp();
  return f;
}

void format_asciifile_report::purchase_codes(const rt::Char<5>& ivh_prodtcl,
                                             const rt::Char<16>& ivh_product) {
  if (ivh_prodtcl == "CLEAR") {
    miprod = "160";
    lv_sch = "1";
  } else if (ivh_prodtcl == "BIOC") {
    miprod = "B99";
    lv_sch = "1";
  } else if (ivh_prodtcl == "DYED") {
    // For DYED the product decides the code: B100D gives D99, another product 228. Both go on
    // schedule 2B.
    miprod = ivh_product == "B100D" ? "D99" : "228";
    lv_sch = "2B";
  }
}

// The position of a product among the run's parameters decides its codes, not its name: a sale of
// prod2 gets B20 on schedule 5, one of prod4 gets D20 on 6F. Swapping parameters leaves the rows
// selected by the queries unchanged but alters these codes. If two parameters are equal, the
// earlier one wins.
void format_asciifile_report::sales_codes(const rt::Char<16>& ivh_product) {
  if (ivh_product == mv_rec_parm.prod1) {
    miprod = "B05";
    lv_sch = "5";
  } else if (ivh_product == mv_rec_parm.prod2) {
    miprod = "B20";
    lv_sch = "5";
  } else if (ivh_product == mv_rec_parm.prod3) {
    miprod = "D05";
    lv_sch = "6F";
  } else if (ivh_product == mv_rec_parm.prod4) {
    miprod = "D20";
    lv_sch = "6F";
  } else {
    miprod = "  ";
  }
}

void format_asciifile_report::every_row() {
  carrier_lookup(row_.fmm_carrier, lv_carrier);
  purchase_codes(row_.ivh_prodtcl, row_.ivh_product);

  // Working copies, because the zero-activity case below blanks them. Clearing the module
  // variables or lv_trans_mode instead would spoil later lines, as last_row still reads the
  // company, city and state.
  rt::Char<30> company = mv_co_company_name.con_name;
  rt::Char<30> city = mv_city;
  rt::Char<2> state = mv_state;
  rt::Char<30> carrier_name = lv_carrier.pn_company;
  rt::Char<2> trans_mode = lv_trans_mode;
  // Turns the null row into a line that reports no activity: zero gallons and document number,
  // product 000, schedule 1, the period's end date, and no company, carrier, city or mode. It
  // comes after purchase_codes so that its codes stand, and before common_fields, which reads
  // them.
  if (is_zero_activity(row_)) {
    row_.fmmb_bl_vol = 0;
    miprod = "000";
    lv_sch = "1";
    row_.fmmb_dv_nbr = 0;
    company.set_null();
    city.set_null();
    state.set_null();
    carrier_name.set_null();
    trans_mode.set_null();
    row_.fml_date = mv_rec_parm.enddate;
  }

  Fields f = common_fields();
  f[11] = company.clipped();
  f[13] = carrier_name.clipped();
  f[14] = fed_id_of(lv_carrier.pm_fed_id, false);
  // Passes false, unlike the internal purchases and sales, so that blanks in the first two
  // characters are trimmed. On a zero-activity line the carrier was already cleared by
  // carrier_lookup.
  f[15] = rt::format(row_.fmmb_dv_nbr, kDocument);
  f[16] = rt::format(row_.fml_date, kDate);
  f[17] = trans_mode.clipped();
  // The company's own city and state fill both pairs of fields; the row's origin and destination
  // are not written.
  f[20] = f[28] = city.clipped();
  f[21] = f[29] = state.clipped();
  // Amounts of zero or more use a mask that starts with &, not the kDocument mask of
  // retail_gallons. The zero volume set for a period without activity takes this path.
  f[33] = row_.fmmb_bl_vol < 0 ? below_zero(row_.fmmb_bl_vol)
                               : rt::format(row_.fmmb_bl_vol, "&<<<<<<<<");
  print().text(f.line()).end();
}

// Appends the internal purchases and then the sales after the lines from every_row, testing each
// delivery with blend_check as the printed schedule does. No totals are written.
void format_asciifile_report::last_row() {
  rt::Cursor c_rs_ascii_pur;
  // The select list has ivh_prodtcl in addition to the columns of kRsPurchase, so that string
  // cannot be used here; the shared tail keeps both reports on the same rows and order.
  c_rs_ascii_pur.declare(
      "SELECT sys_zip.city dest_city, sys_zip.state dest_state, t2.city origin_city, "
      "t2.state origin_state, fm_delivery.fmd_invoice, fm_delivery.fmd_date, "
      "fm_mv_bal.fmmb_bl_vol, t3.pn_company carrier_name, t4.pn_company supply_name, "
      "t5.pm_fed_id carrier_fed_id, t6.pm_fed_id supply_fed_id, b.ivh_prodtcl, b.ivh_product " +
      std::string(kRsPurchaseTables));
  RsAsciiPurchase& p = lv_rec_rs_pur;
  for (auto row : c_rs_ascii_pur.each(period_args(), rt::into(p))) {
    blend_check(p.fmd_invoice);
    if (rt::sqlca.sqlcode == rt::kNotFound) continue;
    // Must come before common_fields, which copies the codes set here.
    purchase_codes(p.ivh_prodtcl, p.ivh_product);
    Fields f = common_fields();
    f[11] = mv_co_company_name.con_name.clipped();
    f[13] = p.carrier_name.clipped();
    f[14] = fed_id_of(p.carrier_fed_id, true);
    f[15] = rt::format(p.fmd_invoice, kDocument);
    f[16] = rt::format(p.fmd_date, kDate);
    f[17] = "J_";
    f[20] = f[28] = mv_city.clipped();
    f[21] = f[29] = mv_state.str();
    f[33] = retail_gallons(p.fmmb_bl_vol);
    print().text(f.line()).end();
  }

  rt::Cursor c_ascii_sales;
  c_ascii_sales.declare(kSales);
  AsciiSales& s = lv_rec_sales;
  for (auto row : c_ascii_sales.each(period_args(), rt::into(s))) {
    blend_check(s.fmd_invoice);
    if (rt::sqlca.sqlcode == rt::kNotFound) continue;
    sales_codes(s.ivh_product);
    Fields f = common_fields();
    // Sales carry the company name with this suffix, while both kinds of purchase carry the bare
    // name.
    f[11] = mv_co_company_name.con_name.clipped() + " BULK STORAGE";
    f[13] = s.pn_company.clipped();
    f[14] = fed_id_of(s.pm_fed_id, true);
    f[15] = rt::format(s.fmd_invoice, kDocument);
    f[16] = rt::format(s.fmd_date, kDate);
    f[17] = "J_";
    // Sales lines take at most 20 characters of the city; purchase lines take the whole name.
    f[20] = f[28] = rt::rtrim_blanks(mv_city.sub(1, 20));
    f[21] = f[29] = mv_state.str();
    f[33] = retail_gallons(s.fmdd_gross);
    print().text(f.line()).end();
  }
}

}  // namespace

// Runs both reports over one pass of the main cursor and returns how many of its rows passed the
// blend check. Internal purchases and sales are not counted, so a result of 0 does not mean that
// the files hold no such lines. The state file's path comes before the printed one.
long report_run(const RecParm& parm, const std::string& state_path,
                const std::string& printed_path) {
  // Stored before anything else, as period_args and both reports read it. The company fields are
  // then cleared so that nothing from an earlier run remains.
  mv_rec_parm = parm;
  rt::set_null(mv_co_company_name);
  mv_co_company_name.con_fiscal_month = 0;
  mv_city.set_null();
  mv_state.set_null();
  rt::Integer lv_cnt = 0;
  WsPurchase lv_rec_ws_pur;
  rt::set_null(lv_rec_ws_pur);

  rt::select_one(kCompany, {}, rt::into(mv_co_company_name, mv_city, mv_state),
                 rt::ManyRows::First);

  rt::Cursor c_ws_purchase;
  c_ws_purchase.declare(kWsPurchase);
  format_blender_report blender;
  format_asciifile_report ascii;
  blender.start(printed_path);
  ascii.start(state_path);
  lv_cnt = 0;
  // One fetched record serves both reports, and each copies it in output, so the changes the state
  // file makes to its own row do not reach the schedule or the next fetch.
  for (auto row : c_ws_purchase.each(period_args(), rt::into(lv_rec_ws_pur))) {
    blend_check(lv_rec_ws_pur.fmmb_dv_nbr);
    if (rt::sqlca.sqlcode == rt::kNotFound) continue;
    blender.output(lv_rec_ws_pur);
    ascii.output(lv_rec_ws_pur);
    lv_cnt = lv_cnt + 1;
  }
  // Depends on the main cursor alone: the state file gets its zero-activity line even if last_row
  // goes on to write internal purchases or sales. The count stays 0.
  if (lv_cnt == 0) {
    rt::set_null(lv_rec_ws_pur);
    ascii.output(lv_rec_ws_pur);
  }
  blender.finish();
  ascii.finish();
  return long(lv_cnt.get());
}

}  // namespace bdsched::reference
