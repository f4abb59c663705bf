// The printed "Blender Schedule of Sales and Purchases" for BioDiesel: a
// landscape listing, 49 lines a page, of the wholesale purchases the driver
// sends, then the retail purchases into our own profit centers and the
// purchases total, then the sales and their total.
#pragma once

#include "bdsched/bdsched.h"
#include "report/report.h"

namespace bdsched {

// One retail purchase row of cursor c_rs_purchase: a blend delivered into one
// of our profit centers.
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

// One sales row: a delivery line of a blend product. The sales cursor fills
// the first six fields, the customer lookup the three name fields.
struct Sales {
  rt::Integer fmd_invoice;
  rt::Date fmd_date;
  rt::Decimal<13, 2> fmdd_gross;
  rt::Char<16> ivh_product;
  rt::Char<30> pn_company;  // the carrier
  rt::Char<11> pm_fed_id;   // the carrier's federal id
  rt::Char<30> an_name;
  rt::Char<30> an_first_name;
  rt::Char<30> an_company;
  RT_FIELDS(fmd_invoice, fmd_date, fmdd_gross, ivh_product, pn_company, pm_fed_id, an_name,
            an_first_name, an_company)
};

class format_blender_report : public rt::Report {
 public:
  format_blender_report();

  // Sends one wholesale purchase row.
  void output(const WsPurchase& row);

  // The totals as the last-row section prints them in "Total Purchases:"
  // and "Total Sales:", before their masks round them.
  const rt::Decimal<13, 2>& total_purchases() const { return total_gal; }
  const rt::Decimal<13, 2>& total_sales() const { return lv_tot_sls_gal; }

 protected:
  void page_header() override;
  void every_row() override;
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

  WsPurchase row_;  // the row being printed

  rt::Char<15> fein;
  rt::Char<15> lic;
  rt::Decimal<13, 2> total_gal;
  Carrier lv_carrier;
  RsPurchase lv_rec_rs_pur;
  rt::Decimal<13, 2> lv_tot_sls_gal;
  Sales lv_rec_sales;
};

}  // namespace bdsched
