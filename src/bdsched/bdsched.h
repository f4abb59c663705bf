// Program bdsched, the Michigan blender schedule: its module state (the
// report parameters, the company row with the company's city and state), the
// row that the driver sends to both reports, and the program's functions.
//
// One run: the parameter screen, the company row, the period's wholesale
// purchases of the four blend products that pass the blend check, then the
// printed schedule (format_blender_report) and the state's ASCII file
// (format_asciifile_report), and the printed file handed to the output menu.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "report/report.h"
#include "sql/sql.h"
#include "value/record.h"
#include "value/value.h"

namespace bdsched {

// The report parameters, as the parameter screen takes them.
struct RecParm {
  rt::Char<50> path;  // the state file; NULL when left empty (then $HOME/blender)
  rt::Date begdate;
  rt::Date enddate;    // its month and year are the printed "Report Period"
  rt::Char<10> prod1;  // clear B05
  rt::Char<10> prod2;  // clear B20
  rt::Char<10> prod3;  // dyed B05 ("D05")
  rt::Char<10> prod4;  // dyed B20 ("D20")
  RT_FIELDS(path, begdate, enddate, prod1, prod2, prod3, prod4)
};

// One row of co_company_name, every column in table order.
struct CoCompanyName {
  rt::Char<30> con_name;
  rt::Char<30> con_address1;
  rt::Char<30> con_address2;
  rt::Char<30> con_attention;
  rt::Char<10> con_zip_code;
  rt::Char<14> con_phone;
  rt::Char<14> con_fax;
  rt::Char<30> con_contact;
  rt::Char<40> con_email;
  rt::Char<40> con_web_site;
  rt::Char<1> con_tax_flag;
  rt::Char<10> con_state_tax_id;
  rt::Integer con_fiscal_month;
  rt::Char<14> con_toll_free;
  rt::Char<14> con_dispatch_phone;
  RT_FIELDS(con_name, con_address1, con_address2, con_attention, con_zip_code, con_phone, con_fax,
            con_contact, con_email, con_web_site, con_tax_flag, con_state_tax_id, con_fiscal_month,
            con_toll_free, con_dispatch_phone)
};

// One wholesale purchase row of cursor c_ws_purchase: a movement-balance line
// of a blend delivery to a customer, with the lading it was lifted on. The
// same fourteen fields are the parameters of both reports.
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
  rt::Char<30> pn_company;  // the supplier on the lading
  rt::Char<11> pm_fed_id;   // the supplier's federal id
  rt::Char<5> ivh_prodtcl;  // tax class of the lifted product
  rt::Char<16> ivh_product;
  RT_FIELDS(dest_city, dest_state, origin_city, origin_state, fml_date, fmmb_dv_nbr, fmmb_dv_vol,
            fmmb_bl_vol, fmmb_movement, fmm_carrier, pn_company, pm_fed_id, ivh_prodtcl,
            ivh_product)
};

// The carrier of a wholesale row: the carrier lookup, folded into the
// wholesale select, reads it with the row.
struct Carrier {
  rt::Char<30> pn_company;
  rt::Char<11> pm_fed_id;
  RT_FIELDS(pn_company, pm_fed_id)
};

// One retail purchase row of cursor c_rs_purchase: a blend delivered into one
// of our profit centers. The printed schedule leaves out the lifted
// product's tax class, which the state file's codes need.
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
  rt::Char<5> ivh_prodtcl;
  rt::Char<16> ivh_product;
  RT_FIELDS(dest_city, dest_state, origin_city, origin_state, fmd_invoice, fmd_date, fmmb_bl_vol,
            carrier_name, supply_name, carrier_fed_id, supply_fed_id, ivh_prodtcl, ivh_product)
};

// One sales row of cursor c_ws_rs_sales: a delivery line of a blend product,
// with the names of the delivery's customer (NULL when the delivery has no
// customer on file). The state file uses the first six fields.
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

// Module state; set to its initial values by init_module().
extern RecParm mv_rec_parm;
extern CoCompanyName mv_co_company_name;
extern rt::Char<30> mv_city;
extern rt::Char<2> mv_state;
// The return type the state file writes in field 3 of every record: "O" for
// an original return, "A" for an amended one (the clerk's answer, or
// --amended, when the period is filed already).
extern rt::Char<1> mv_return_type;

// Every module variable NULL, the company's one INTEGER column 0, the
// return type "O".
void init_module();

// The screen options of the program: menu line 2, comment line 23, input
// wrap (moving on from the last field returns to the first).
void screen_options();

// Registers the parameter form under the name "bdsched".
void register_bdsched_form();

// The driver: parameter screen, company row, the selection and both reports.
void blender_report();

// Where a run's printed schedule goes, and who else reads the run's files
// as they are written. The defaults are those of the run at the terminal:
// the schedule in a temporary file (get_mktemp) that the hand-over offers
// and then removes.
struct RunOutputs {
  // "": the temporary file, handed over (hand_over_report); a path: the
  // schedule written there once, in the place of what it held, and not
  // handed over; none: no file at all (only its taps read it).
  std::optional<std::string> schedule_file = "";
  // Each takes the schedule's bytes as they are printed (a PDF made of them).
  std::vector<rt::Report::Tap> schedule_taps;
  // Each takes the state file's bytes as they are written, beside the
  // run's own check.
  std::vector<rt::Report::Tap> state_taps;
  // Called once the state file stands complete at its path.
  std::function<void()> state_written;
};

// The run that follows the parameter screen, with the parameters in
// mv_rec_parm: the company row, the selection, both reports, the check of
// the state file (into mv_state_check) and the hand-over of the printed
// schedule. On the screen it shows the run's two messages; unattended it
// touches no terminal. Gives back the row count: 0 when the state file got
// the zero-activity record.
rt::Integer report_run(bool on_screen, const RunOutputs& outputs = {});

// The command whose output is the state file's path when none is given.
extern const char* const kDefaultPathCommand;
// Whether HOME names a home folder. Unset (or empty) it leaves the default
// path "/blender", a file in the root folder that nobody asked for.
bool home_is_set();
// Why there is no default path when HOME is not set; the caller adds what to
// do instead.
extern const char* const kNoHome;
// Shown when no row passed: the state file has its zero-activity record.
extern const char* const kZeroActivity;

// The program's selects. The three cursors take the six placeholders of
// period_args() and give their rows in ascending delivery number.
//   kCompany       the company row with its city and state
//   kWsPurchase    c_ws_purchase: the wholesale purchases, each row with its
//                  carrier and its delivery's date (into WsPurchase, Carrier,
//                  then the date)
//   kRsPurchase    c_rs_purchase: the retail purchases (into RsPurchase)
//   kSales         c_ws_rs_sales: the sales (into Sales, then the customer's
//                  number, NULL when the delivery has no customer on file)
//   kRsPurchaseOfInvoices, kSalesOfInvoices
//                  the same two of the deliveries numbered within a range:
//                  two more placeholders, the first and the last number
// and for the blend check:
//   kBlends        the deliveries dated within the period that are blends
//   kBlendCheck    the check of one delivery (a row found: a blend)
extern const char* const kCompany;
extern const char* const kWsPurchase;
extern const char* const kRsPurchase;
extern const char* const kSales;
extern const std::string kRsPurchaseOfInvoices;
extern const std::string kSalesOfInvoices;
extern const char* const kBlends;
extern const char* const kBlendCheck;
// The number of the period's deliveries, for the run's progress.
extern const char* const kPeriodDeliveries;

// The blend check of the run's rows: one select (kBlends) reads the
// period's blend deliveries once, for all three cursors, and a row looks its
// delivery up among them.
// Only a wholesale purchase whose delivery is dated outside the period (it
// was lifted within it) is checked on its own, once for all its rows. A
// delivery passes or fails as a whole.
class BlendCheck {
 public:
  explicit BlendCheck(rt::Loc loc = rt::Loc::current());
  // TRUE when `delivery`, dated `date`, is a blend of ours. A NULL delivery
  // is no blend.
  bool passes(const rt::Integer& delivery, const rt::Date& date, rt::Loc loc = rt::Loc::current());

  // The ranges of delivery numbers that hold the period's blend deliveries,
  // ascending, each a run of them whose numbers lie close together: the
  // retail purchases and the sales are read range by range, in invoice
  // order, as those deliveries are all they can file. None when the period
  // has no blend delivery; nullopt when the numbers lie too far apart for
  // ranges to pay, and the selects go by the period's dates instead.
  struct Range {
    std::int32_t first, last;
  };
  std::optional<std::vector<Range>> invoice_ranges() const;
  // The share of the period's blend deliveries numbered below `delivery`
  // (0 to 1): how far the retail purchases and the sales have come.
  double share_below(const rt::Integer& delivery) const;

 private:
  std::vector<std::int32_t> blends_;  // the period's blend deliveries, ascending
  rt::Integer checked_;               // the delivery checked on its own last
  bool checked_passes_ = false;
};

// The six placeholders of the period's selects: the dates, then the four
// product codes of mv_rec_parm; with a range of delivery numbers after them
// for the selects ...OfInvoices.
rt::Params period_args();
rt::Params period_args(const rt::Integer& first, const rt::Integer& last);

// The hand-over of a run at the terminal: the Output menu over the printed
// schedule, with the check of the state file (check_state_file_of_run) as a
// second report beside it and its line on the message line.
void output_reports(const rt::Char<20>& file, const rt::Integer& rows, const std::string& text);
// Where the finished printed schedule goes: output_reports, the site
// library's output menu. Tests put a recorder in its place.
using HandOver =
    std::function<void(const rt::Char<20>& file, const rt::Integer& rows, const std::string& text)>;
extern HandOver hand_over_report;

}  // namespace bdsched
