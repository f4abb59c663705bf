// The state's ASCII file of the blender schedule: one line per record, 35
// fields separated by "*". Wholesale purchase records for the rows the driver
// sends (or the one zero-activity record), then the retail purchase records
// and the sales records, which the driver sends after them.
#pragma once

#include <array>
#include <cassert>
#include <string>

#include "bdsched/bdsched.h"
#include "report/report.h"

namespace bdsched {

class format_asciifile_report : public rt::Report {
 public:
  format_asciifile_report();

  // The every-row section: the wholesale purchase record of one row with its
  // carrier.
  void every_row(const WsPurchase& row, const Carrier& carrier);
  // The one record of a run that has no wholesale row to send: no gallons,
  // no document, the period's end for its date, codes "1" and "000", no
  // carrier, and neither the company nor its place nor the transport mode.
  void zero_activity();

  // The records of the last-row section, which the driver sends after the
  // wholesale rows: each retail purchase, then each sale.
  void retail_purchase(const RsPurchase& lv_rec_rs_pur);
  void sale(const Sales& lv_rec_sales);

 protected:
  void first_page_header() override;

 private:
  // One record's 35 fields, numbered from 1 as the state numbers them. One
  // set serves every record in turn, so that its fields keep their storage.
  class Fields {
   public:
    std::string& operator[](int n) {
      assert(n >= 1 && n <= int(f_.size()));
      return f_[size_t(n - 1)];
    }
    void clear();
    // The 35 fields joined into `out` by 34 "*", none before or after.
    void join(std::string& out) const;

   private:
    std::array<std::string, 35> f_;
  };

  // The fields that every kind of record writes alike: the form and the
  // filer (1 to 10, 12), the codes last set (6, 7) and the date stamp (35),
  // the others empty.
  Fields& common_fields();
  // Writes the record's line.
  void write(const Fields& f);
  // The fields of a wholesale purchase record that come from its row.
  void wholesale_fields(Fields& f, const WsPurchase& row);
  // The codes of a purchase record from the lifted product.
  void purchase_codes(const rt::Char<5>& ivh_prodtcl, const rt::Char<16>& ivh_product);
  // The codes of a sales record from the delivered product.
  void sales_codes(const rt::Char<16>& ivh_product);

  rt::Char<15> fein;
  rt::Char<15> lic;
  rt::Char<2> lv_trans_mode;
  Carrier lv_carrier;
  rt::Char<2> lv_sch;
  rt::Char<3> miprod;

  // What stays the same from record to record, written once when the first
  // page begins: the period's end, the filer's FEIN and license, the
  // company's name and place as the records write them.
  std::string period_end_, filer_fein_, license_;
  std::string company_, bulk_storage_, city_, sales_city_, state_clipped_, state_;
  char return_type_ = 'O';  // field 3: mv_return_type
  // The date stamp of the day it was taken on.
  int stamp_day_ = -1;
  std::string stamp_;
  Fields fields_;
  std::string record_;
};

// A federal id as the state file writes it: a separator in the third
// position ("38-1234567") is dropped, an id of digits only is written whole.
// `keep_first_two` writes the first two positions unclipped (two blanks for a
// NULL id), as the retail purchase and sales records do.
std::string state_fed_id(const rt::Char<11>& id, bool keep_first_two);
std::string state_fed_id(const rt::Char<15>& id, bool keep_first_two);

}  // namespace bdsched
