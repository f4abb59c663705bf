// The state file's sections: the site parameters on the first page, a
// wholesale purchase record per row sent (the zero-activity record among
// them), and after them the retail purchase and sales records.
//
// Every record has the same 35 fields; the three kinds differ in where some
// of them come from and in their codes (field 6 the schedule, field 7 the
// product). The codes are kept from record to record: a class that matches
// no test leaves the codes of the record before.
#include "bdsched/format_asciifile_report.h"

#include <algorithm>
#include <cctype>

#include "format/mask.h"
#include "site/site.h"

namespace bdsched {
namespace {

constexpr const char* kDate = "mmddyyyy";
// Document numbers, and gallons of retail purchases and sales that are not
// below zero: zero writes nothing.
const rt::MaskSpec& document_mask() {
  static const rt::MaskSpec m = rt::parse_mask("<<<<<<<<<");
  return m;
}
const rt::MaskSpec& negative_mask() {
  static const rt::MaskSpec m = rt::parse_mask("-<<<<<<<<");
  return m;
}
// Gallons of wholesale purchases that are not below zero: zero writes "0".
const rt::MaskSpec& wholesale_mask() {
  static const rt::MaskSpec m = rt::parse_mask("&<<<<<<<<");
  return m;
}

std::string masked(const rt::Value& v, const rt::MaskSpec& m) {
  return rt::format_number(rt::Numeric(v), m);
}

// A CHAR value clipped into `out`, which keeps its storage.
void set_clipped(std::string& out, const rt::Value& v) {
  if (v.is_null()) {
    out.clear();
    return;
  }
  out.assign(rt::rtrim_blanks_view(v.datum().as_text()));
}

// Field 33 below zero: "-" and the digits. A value that rounds to no gallon
// at all (-0.4) has no digit and no sign under the mask, and the field stays
// empty, as for zero gallons: the blank that the mask keeps for a sign is no
// part of it.
std::string below_zero(const rt::Decimal<13, 2>& gallons) {
  std::string s = masked(gallons, negative_mask());
  return s.find_first_not_of(' ') == std::string::npos ? std::string() : s;
}

// Field 33 of retail purchase and sales records: zero writes nothing there.
std::string retail_gallons(const rt::Decimal<13, 2>& gallons) {
  return gallons < 0 ? below_zero(gallons) : masked(gallons, document_mask());
}

template <int N>
std::string fed_id_of(const rt::Char<N>& id, bool keep_first_two) {
  if (!id.is_null() && std::isdigit(static_cast<unsigned char>(id.sub(3, 3)[0])))
    return rt::rtrim_blanks(id.sub(1, 11));
  std::string first = keep_first_two ? id.sub(1, 2) : rt::rtrim_blanks(id.sub(1, 2));
  return first + rt::rtrim_blanks(id.sub(4, 11));
}

}  // namespace

std::string state_fed_id(const rt::Char<11>& id, bool keep_first_two) {
  return fed_id_of(id, keep_first_two);
}
std::string state_fed_id(const rt::Char<15>& id, bool keep_first_two) {
  return fed_id_of(id, keep_first_two);
}

void format_asciifile_report::Fields::clear() {
  for (std::string& f : f_) f.clear();
}

void format_asciifile_report::Fields::join(std::string& out) const {
  // Sized once, then copied in: a record is written for every row.
  size_t n = f_.size() - 1;
  for (const std::string& f : f_) n += f.size();
  out.resize(n);
  char* p = out.data();
  for (size_t i = 0; i < f_.size(); ++i) {
    if (i > 0) *p++ = '*';
    p = std::copy(f_[i].begin(), f_[i].end(), p);
  }
}

format_asciifile_report::format_asciifile_report()
    : Report({.top_margin = 0,
              .bottom_margin = 0,
              .left_margin = 0,
              .right_margin = 132,
              .page_length = 1},
             {.first_page_header = true}) {}

// Prints nothing: with a page length of 1 every record is a page of its own,
// and the file holds the records alone.
void format_asciifile_report::first_page_header() {
  fein = site::get_param(9008);
  lic = site::get_param(10004);
  lv_trans_mode = "J_";

  period_end_ = rt::format(mv_rec_parm.enddate, kDate);
  filer_fein_ = state_fed_id(fein, true);
  license_ = lic.clipped();
  company_ = mv_co_company_name.con_name.clipped();
  bulk_storage_ = company_ + " BULK STORAGE";
  city_ = mv_city.clipped();
  // The state's city field of a sales record holds 20 characters.
  sales_city_ = rt::rtrim_blanks(mv_city.sub(1, 20));
  state_clipped_ = mv_state.clipped();
  state_ = mv_state.str();
  return_type_ = mv_return_type == "A" ? 'A' : 'O';
}

format_asciifile_report::Fields& format_asciifile_report::common_fields() {
  // Field 35: today as yyyymmdd and six zeros, taken anew for each record.
  rt::Date today = rt::today_date();
  if (today.get().days != stamp_day_) {
    stamp_day_ = today.get().days;
    stamp_ = rt::format(rt::Numeric(rt::year(today)), "<<<<") +
             rt::format(rt::Numeric(rt::month(today)), "&<") +
             rt::format(rt::Numeric(rt::day(today)), "&<") + "000000";
  }
  Fields& f = fields_;
  f.clear();
  f[1] = "MI";
  // One character each, assigned as a char: g++ 12 at -O3 takes the copy of
  // a one-character literal here for an overlapping one (a false -Wrestrict).
  f[2] = 'A';
  f[3] = return_type_;
  f[4] = "BL";
  f[5] = period_end_;
  f[6] = lv_sch.clipped();
  f[7] = miprod.sub(1, 3);
  f[9] = filer_fein_;
  f[10] = license_;
  f[12] = filer_fein_;
  f[35] = stamp_;
  return f;
}

void format_asciifile_report::write(const Fields& f) {
  f.join(record_);
  print().text(record_).end();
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
    miprod = ivh_product == "B100D" ? "D99" : "228";
    lv_sch = "2B";
  }
}

// The first code entered wins when one code stands in two fields.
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

// The carrier lookup of each row is folded into the wholesale select:
// lv_carrier comes with the row.
void format_asciifile_report::every_row(const WsPurchase& row, const Carrier& carrier) {
  lv_carrier = carrier;
  begin_row();
  purchase_codes(row.ivh_prodtcl, row.ivh_product);
  Fields& f = common_fields();
  f[11] = company_;
  set_clipped(f[13], lv_carrier.pn_company);
  f[17] = lv_trans_mode.clipped();
  f[20] = f[28] = city_;
  f[21] = f[29] = state_clipped_;
  wholesale_fields(f, row);
  write(f);
}

// The zero-activity record leaves the company, its place, the carrier's name
// and the transport mode empty for itself alone; the retail and sales
// records after it still carry the company's name and place.
void format_asciifile_report::zero_activity() {
  rt::set_null(lv_carrier);
  begin_row();
  miprod = "000";
  lv_sch = "1";
  WsPurchase row;
  row.fmmb_bl_vol = 0;
  row.fmmb_dv_nbr = 0;
  row.fml_date = mv_rec_parm.enddate;
  Fields& f = common_fields();
  wholesale_fields(f, row);
  write(f);
}

void format_asciifile_report::wholesale_fields(Fields& f, const WsPurchase& row) {
  f[14] = state_fed_id(lv_carrier.pm_fed_id, false);
  f[15] = masked(row.fmmb_dv_nbr, document_mask());
  f[16] = rt::format(row.fml_date, kDate);
  // Zero gallons write "0" here; a NULL writes blanks over the mask.
  f[33] =
      row.fmmb_bl_vol < 0 ? below_zero(row.fmmb_bl_vol) : masked(row.fmmb_bl_vol, wholesale_mask());
}

// A row of c_rs_purchase that passed the blend check.
void format_asciifile_report::retail_purchase(const RsPurchase& lv_rec_rs_pur) {
  const RsPurchase& p = lv_rec_rs_pur;
  purchase_codes(p.ivh_prodtcl, p.ivh_product);
  Fields& f = common_fields();
  f[11] = company_;
  set_clipped(f[13], p.carrier_name);
  f[14] = state_fed_id(p.carrier_fed_id, true);
  f[15] = masked(p.fmd_invoice, document_mask());
  f[16] = rt::format(p.fmd_date, kDate);
  f[17] = "J_";
  f[20] = f[28] = city_;
  f[21] = f[29] = state_;
  f[33] = retail_gallons(p.fmmb_bl_vol);
  write(f);
}

// A row of c_ws_rs_sales that passed the blend check.
void format_asciifile_report::sale(const Sales& lv_rec_sales) {
  const Sales& s = lv_rec_sales;
  sales_codes(s.ivh_product);
  Fields& f = common_fields();
  f[11] = bulk_storage_;
  set_clipped(f[13], s.pn_company);
  f[14] = state_fed_id(s.pm_fed_id, true);
  f[15] = masked(s.fmd_invoice, document_mask());
  f[16] = rt::format(s.fmd_date, kDate);
  f[17] = "J_";
  f[20] = f[28] = sales_city_;
  f[21] = f[29] = state_;
  f[33] = retail_gallons(s.fmdd_gross);
  write(f);
}

}  // namespace bdsched
