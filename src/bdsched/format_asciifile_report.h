// The state's ASCII file of the blender schedule: one line per record, 35
// fields separated by "*". Wholesale purchase records for the rows the driver
// sends (or the one zero-activity record), then the retail purchase records
// and the sales records, which the report selects itself at its end.
#pragma once

#include <array>
#include <string>

#include "bdsched/bdsched.h"
#include "report/report.h"

namespace bdsched {

// One retail purchase row of cursor c_rs_ascii_pur: that of the printed
// schedule with the lifted product's tax class.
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
  rt::Char<5> ivh_prodtcl;
  rt::Char<16> ivh_product;
  RT_FIELDS(dest_city, dest_state, origin_city, origin_state, fmd_invoice, fmd_date, fmmb_bl_vol,
            carrier_name, supply_name, carrier_fed_id, supply_fed_id, ivh_prodtcl, ivh_product)
};

// One sales row of cursor c_ascii_sales.
struct AsciiSales {
  rt::Integer fmd_invoice;
  rt::Date fmd_date;
  rt::Decimal<13, 2> fmdd_gross;
  rt::Char<16> ivh_product;
  rt::Char<30> pn_company;  // the carrier
  rt::Char<11> pm_fed_id;   // the carrier's federal id
  RT_FIELDS(fmd_invoice, fmd_date, fmdd_gross, ivh_product, pn_company, pm_fed_id)
};

class format_asciifile_report : public rt::Report {
 public:
  format_asciifile_report();

  // Sends one wholesale purchase row; a row of fourteen NULLs is the
  // zero-activity record.
  void output(const WsPurchase& row);

 protected:
  void first_page_header() override;
  void every_row() override;
  void last_row() override;

 private:
  // One record's 35 fields, numbered from 1 as the state numbers them.
  class Fields {
   public:
    std::string& operator[](int n) { return f_[size_t(n - 1)]; }
    // The fields joined by "*": 34 of them, none before or after.
    std::string line() const;

   private:
    std::array<std::string, 35> f_;
  };

  // The fields that every kind of record writes alike: the form and the
  // filer (1 to 10, 12), the codes last set (6, 7) and the date stamp (35).
  Fields common_fields();
  // The codes of a purchase record from the lifted product.
  void purchase_codes(const rt::Char<5>& ivh_prodtcl, const rt::Char<16>& ivh_product);
  // The codes of a sales record from the delivered product.
  void sales_codes(const rt::Char<16>& ivh_product);

  WsPurchase row_;  // the row being written

  rt::Char<15> fein;
  rt::Char<15> lic;
  rt::Char<2> lv_trans_mode;
  Carrier lv_carrier;
  rt::Char<2> lv_sch;
  rt::Char<3> miprod;
  RsAsciiPurchase lv_rec_rs_pur;
  AsciiSales lv_rec_sales;
};

// A federal id as the state file writes it: a separator in the third
// position ("38-1234567") is dropped, an id of digits only is written whole.
// `keep_first_two` writes the first two positions unclipped (two blanks for a
// NULL id), as the retail purchase and sales records do.
std::string state_fed_id(const rt::Char<11>& id, bool keep_first_two);
std::string state_fed_id(const rt::Char<15>& id, bool keep_first_two);

}  // namespace bdsched
