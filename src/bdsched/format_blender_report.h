// The printed "Blender Schedule of Sales and Purchases" for BioDiesel: a
// landscape listing, 49 lines a page, of the wholesale purchases the driver
// sends, then the retail purchases into our own profit centers and the
// purchases total, then the sales and their total.
#pragma once

#include "bdsched/bdsched.h"
#include "report/report.h"

namespace bdsched {

class format_blender_report : public rt::Report {
 public:
  format_blender_report();

  // The every-row section: the purchase line of one wholesale purchase row
  // with its carrier, and its gallons in the purchases total.
  void every_row(const WsPurchase& row, const Carrier& carrier);

  // The rows of the last-row section, which the driver sends after the
  // wholesale rows, in this order: each retail purchase, the purchases
  // total, each sale; finish() then prints the sales total. `an_customer`
  // is the sale's customer number, NULL when the delivery has no customer on
  // file ("Retail Sale").
  void retail_purchase(const RsPurchase& lv_rec_rs_pur);
  void purchases_total();
  void sale(const Sales& lv_rec_sales, const rt::Integer& an_customer);

  // The totals as the last-row section prints them in "Total Purchases:"
  // and "Total Sales:", before their masks round them.
  const rt::Decimal<13, 2>& total_purchases() const { return total_gal; }
  const rt::Decimal<13, 2>& total_sales() const { return lv_tot_sls_gal; }

 protected:
  void page_header() override;
  void last_row() override;
  // The schedule is filed complete even for a month without wholesale
  // purchases: header, retail purchases, sales and both totals.
  bool runs_last_row() const override { return true; }

 private:
  void print_purchase_line(const rt::Char<30>& carrier_name, const rt::Char<11>& carrier_fed_id,
                           const rt::Char<30>& origin_city, const rt::Char<2>& origin_state,
                           const rt::Char<30>& dest_city, const rt::Char<2>& dest_state,
                           const rt::Char<30>& supplier, const rt::Char<11>& supplier_fed_id,
                           const rt::Date& date, const rt::Integer& document,
                           const rt::Decimal<13, 2>& gallons);
  void print_total(const char* label, const rt::Decimal<13, 2>& total);

  rt::Char<15> fein;
  rt::Char<15> lic;
  rt::Decimal<13, 2> total_gal;
  Carrier lv_carrier;
  rt::Decimal<13, 2> lv_tot_sls_gal;
  rt::Char<30> an_name;  // the name set_cust_name gives the sale's customer
};

}  // namespace bdsched
