// The printed schedule's sections: the page header with the printer's
// landscape command on page 1, a purchase line per wholesale row, and at the
// end the retail purchases, the sales and the two total blocks.
#include "bdsched/format_blender_report.h"

#include "site/site.h"
#include "sql/sql.h"

namespace bdsched {
namespace {

// PCL: landscape orientation, sent ahead of everything else on page 1.
constexpr const char* kLandscape = "\x1b&l1O";

constexpr const char* kGallons = "---,--#";
constexpr const char* kTotal = "###,###";

// c_rs_purchase: the retail purchases' select list before their tables.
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

}  // namespace

format_blender_report::format_blender_report()
    : Report({.top_margin = 0,
              .bottom_margin = 0,
              .left_margin = 0,
              .right_margin = 170,
              .page_length = 49},
             {.page_header = true}) {}

void format_blender_report::output(const WsPurchase& row) {
  row_ = row;
  output_row();
}

void format_blender_report::page_header() {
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

void format_blender_report::every_row() {
  carrier_lookup(row_.fmm_carrier, lv_carrier);
  print_purchase_line(lv_carrier.pn_company, lv_carrier.pm_fed_id, row_.origin_city,
                      row_.origin_state, row_.dest_city, row_.dest_state, row_.pn_company,
                      row_.pm_fed_id, row_.fml_date, row_.fmmb_dv_nbr, row_.fmmb_bl_vol);
  total_gal = total_gal + row_.fmmb_bl_vol;
}

// "###,###" has no place for a sign and would print a negative total as a
// positive one; a total below zero takes the line mask, which shows the
// minus sign (or asterisks when it does not fit), in the same seven columns.
void format_blender_report::print_total(const char* label, const rt::Decimal<13, 2>& total) {
  const char* mask = total < 0 ? kGallons : kTotal;
  print().col(150).text("______________________").end();
  skip(1);
  print().col(130).text(label).col(150).value(total, mask).col(165).value(total, mask).end();
}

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
    total_gal = total_gal + p.fmmb_bl_vol;
  }
  print_total("Total Purchases:", total_gal);
  skip(2);

  rt::Cursor c_ws_rs_sales;
  c_ws_rs_sales.declare(kSales);
  lv_tot_sls_gal = 0;
  Sales& s = lv_rec_sales;
  for (auto row : c_ws_rs_sales.each(period, rt::into(s.fmd_invoice, s.fmd_date, s.fmdd_gross,
                                                      s.ivh_product, s.pn_company, s.pm_fed_id))) {
    blend_check(s.fmd_invoice);
    if (rt::sqlca.sqlcode == rt::kNotFound) continue;
    rt::select_one(kCustomerLookup, rt::args(s.fmd_invoice),
                   rt::into(s.an_name, s.an_first_name, s.an_company), rt::ManyRows::First);
    if (rt::sqlca.sqlcode == rt::kNotFound) {
      // No customer row: a delivery into one of our own stores. Nothing of
      // the sales row before may stand in the name.
      s.an_name = "Retail Sale";
      s.an_first_name.set_null();
      s.an_company.set_null();
    }
    s.an_name = site::set_cust_name(s.an_name, s.an_first_name, s.an_company);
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

}  // namespace bdsched
