// The state file's sections: the site parameters on the first page, a
// wholesale purchase record per row sent (the zero-activity record among
// them), and at the end the retail purchase and sales records.
//
// Every record has the same 35 fields; the three kinds differ in where some
// of them come from and in their codes (field 6 the schedule, field 7 the
// product). The codes are kept from record to record: a class that matches
// no test leaves the codes of the record before.
#include "bdsched/format_asciifile_report.h"

#include <cctype>

#include "format/mask.h"
#include "site/site.h"
#include "sql/sql.h"

namespace bdsched {
namespace {

constexpr const char* kDate = "mmddyyyy";
constexpr const char* kDocument = "<<<<<<<<<";
constexpr const char* kNegative = "-<<<<<<<<";

// Fourteen NULLs: what the driver sends when no row passed the blend check.
// A row of the cursor always has its delivery number at least.
bool is_zero_activity(const WsPurchase& row) {
  for (const rt::Value* v : rt::args(row))
    if (!v->is_null()) return false;
  return true;
}

// Field 35: today as yyyymmdd and six zeros, taken anew for each record.
std::string date_stamp() {
  rt::Date today = rt::today_date();
  return rt::format(rt::Numeric(rt::year(today)), "<<<<") +
         rt::format(rt::Numeric(rt::month(today)), "&<") +
         rt::format(rt::Numeric(rt::day(today)), "&<") + "000000";
}

// Field 33 of retail purchase and sales records: zero writes nothing there.
std::string retail_gallons(const rt::Decimal<13, 2>& gallons) {
  return rt::format(gallons, gallons < 0 ? kNegative : kDocument);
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

std::string format_asciifile_report::Fields::line() const {
  std::string out = f_[0];
  for (size_t i = 1; i < f_.size(); ++i) out += "*" + f_[i];
  return out;
}

format_asciifile_report::format_asciifile_report()
    : Report({.top_margin = 0,
              .bottom_margin = 0,
              .left_margin = 0,
              .right_margin = 132,
              .page_length = 1},
             {.first_page_header = true}) {}

void format_asciifile_report::output(const WsPurchase& row) {
  row_ = row;
  output_row();
}

// Prints nothing: with a page length of 1 every record is a page of its own,
// and the file holds the records alone.
void format_asciifile_report::first_page_header() {
  fein = site::get_param(9008);
  lic = site::get_param(10004);
  lv_trans_mode = "J_";
}

format_asciifile_report::Fields format_asciifile_report::common_fields() {
  Fields f;
  f[1] = "MI";
  f[2] = "A";
  f[3] = "O";
  f[4] = "BL";
  f[5] = rt::format(mv_rec_parm.enddate, kDate);
  f[6] = lv_sch.clipped();
  f[7] = miprod.sub(1, 3);
  f[9] = state_fed_id(fein, true);
  f[10] = lic.clipped();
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

void format_asciifile_report::every_row() {
  carrier_lookup(row_.fmm_carrier, lv_carrier);
  purchase_codes(row_.ivh_prodtcl, row_.ivh_product);

  // The company, its place, the carrier's name and the transport mode as
  // this record writes them. The zero-activity record leaves them empty for
  // itself alone; the retail and sales records after it still carry the
  // company's name and place.
  rt::Char<30> company = mv_co_company_name.con_name;
  rt::Char<30> city = mv_city;
  rt::Char<2> state = mv_state;
  rt::Char<30> carrier_name = lv_carrier.pn_company;
  rt::Char<2> trans_mode = lv_trans_mode;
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
  f[14] = state_fed_id(lv_carrier.pm_fed_id, false);
  f[15] = rt::format(row_.fmmb_dv_nbr, kDocument);
  f[16] = rt::format(row_.fml_date, kDate);
  f[17] = trans_mode.clipped();
  f[20] = f[28] = city.clipped();
  f[21] = f[29] = state.clipped();
  // Zero gallons write "0" here; a NULL writes blanks over the mask.
  f[33] = rt::format(row_.fmmb_bl_vol, row_.fmmb_bl_vol < 0 ? kNegative : "&<<<<<<<<");
  print().text(f.line()).end();
}

void format_asciifile_report::last_row() {
  rt::Cursor c_rs_ascii_pur;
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
    purchase_codes(p.ivh_prodtcl, p.ivh_product);
    Fields f = common_fields();
    f[11] = mv_co_company_name.con_name.clipped();
    f[13] = p.carrier_name.clipped();
    f[14] = state_fed_id(p.carrier_fed_id, true);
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
    f[11] = mv_co_company_name.con_name.clipped() + " BULK STORAGE";
    f[13] = s.pn_company.clipped();
    f[14] = state_fed_id(s.pm_fed_id, true);
    f[15] = rt::format(s.fmd_invoice, kDocument);
    f[16] = rt::format(s.fmd_date, kDate);
    f[17] = "J_";
    // The state's city field of a sales record holds 20 characters.
    f[20] = f[28] = rt::rtrim_blanks(mv_city.sub(1, 20));
    f[21] = f[29] = mv_state.str();
    f[33] = retail_gallons(s.fmdd_gross);
    print().text(f.line()).end();
  }
}

}  // namespace bdsched
