// The printed schedule's sections: the page header with the printer's
// landscape command on page 1, a purchase line per wholesale row, and at the
// end the retail purchases, the sales and the two total blocks.
#include "bdsched/format_blender_report.h"

#include "site/site.h"

namespace bdsched {
namespace {

// PCL: landscape orientation, sent ahead of everything else on page 1.
constexpr const char* kLandscape = "\x1b&l1O";

constexpr const char* kGallons = "---,--#";
constexpr const char* kTotal = "###,###";

}  // namespace

format_blender_report::format_blender_report()
    : Report({.top_margin = 0,
              .bottom_margin = 0,
              .left_margin = 0,
              .right_margin = 170,
              .page_length = 49},
             {.page_header = true}) {}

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
  // An amended return says so under the title of its first page, on the
  // line an original return leaves empty.
  if (pageno() == 1 && mv_return_type == "A")
    print().col(1).text("Amended Return").end();
  else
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

// The carrier lookup of each row is folded into the wholesale select:
// lv_carrier comes with the row.
void format_blender_report::every_row(const WsPurchase& r, const Carrier& carrier) {
  lv_carrier = carrier;
  begin_row();
  print_purchase_line(lv_carrier.pn_company, lv_carrier.pm_fed_id, r.origin_city, r.origin_state,
                      r.dest_city, r.dest_state, r.pn_company, r.pm_fed_id, r.fml_date,
                      r.fmmb_dv_nbr, r.fmmb_bl_vol);
  total_gal = total_gal + r.fmmb_bl_vol;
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

// A row of c_rs_purchase that passed the blend check: its purchase line, and
// its gallons in the purchases total.
void format_blender_report::retail_purchase(const RsPurchase& lv_rec_rs_pur) {
  const RsPurchase& p = lv_rec_rs_pur;
  print_purchase_line(p.carrier_name, p.carrier_fed_id, p.origin_city, p.origin_state, p.dest_city,
                      p.dest_state, p.supply_name, p.supply_fed_id, p.fmd_date, p.fmd_invoice,
                      p.fmmb_bl_vol);
  total_gal = total_gal + p.fmmb_bl_vol;
}

void format_blender_report::purchases_total() {
  print_total("Total Purchases:", total_gal);
  skip(2);
  lv_tot_sls_gal = 0;
}

// A row of c_ws_rs_sales that passed the blend check. The customer lookup of each sale is folded
// into the select: the names come with the row, NULL when there is no customer.
void format_blender_report::sale(const Sales& lv_rec_sales, const rt::Integer& an_customer) {
  const Sales& s = lv_rec_sales;
  // No customer row: a delivery into one of our own stores.
  an_name = s.an_name;
  if (an_customer.is_null()) an_name = "Retail Sale";
  an_name = site::set_cust_name(an_name, s.an_first_name, s.an_company);
  print()
      .col(1)
      .part(s.pn_company, 1, 12)
      .col(16)
      .part(s.pm_fed_id, 1, 10)
      .col(30)
      .text("J")
      .col(74)
      .value(an_name)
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

void format_blender_report::last_row() {
  print_total("Total Sales:", lv_tot_sls_gal);
}

}  // namespace bdsched
