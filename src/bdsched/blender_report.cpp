// The driver of bdsched: the parameter screen, then the run: the company
// row, the period's wholesale purchases of the blend products that pass the
// blend check, the two reports with the period's retail purchases and sales
// at their end, and the hand-over of the printed schedule. An unattended run
// (unattended.cpp) is the same run without the screen.
#include <optional>
#include <string>

#include "bdsched/bdsched.h"
#include "bdsched/filing_of_run.h"
#include "bdsched/format_asciifile_report.h"
#include "bdsched/format_blender_report.h"
#include "bdsched/run_progress.h"
#include "bdsched/state_file_check.h"
#include "screen/form.h"
#include "screen/input.h"
#include "screen/screen.h"
#include "site/site.h"
#include "sql/sql.h"

namespace bdsched {

void blender_report() {
  register_bdsched_form();
  rt::open_form("blend", "bdsched");
  rt::display_form("blend");
  site::banner("Michigan Blender Report", 80);
  site::active_keys("ac");

  // Every field starts empty and every field may stay empty; the date
  // fields take only what reads as a date. An empty path is the default,
  // $HOME/blender, which only a set HOME can give.
  rt::int_flag = 0;
  rt::Input(rt::into(mv_rec_parm),
            rt::fields("path", "begdate", "enddate", "prod1", "prod2", "prod3", "prod4"),
            rt::WithDefaults)
      .after_input([](rt::InputCtl& ctl) {
        if (rt::int_flag || !mv_rec_parm.path.is_null() || home_is_set()) return;
        rt::error(std::string(kNoHome) + ": enter a path");
        ctl.go_to("path");
      })
      .run();
  if (rt::int_flag) {
    rt::int_flag = 0;
    return;
  }
  if (!filing_before_screen_run()) return;
  try {
    report_run(true);
  } catch (const RunStopped&) {
    // Nothing of the run is left: the state file and the schedule keep what
    // they held.
    mv_filing.stopped();
    rt::message("Run stopped: " + mv_rec_parm.path.clipped() + " is as it was");
    rt::read_key();
    rt::message("");
  }
}

rt::Integer report_run(bool on_screen, const RunOutputs& outputs) {
  rt::Char<100> lv_cmd;
  rt::Char<20> lv_tmpfile;
  rt::Integer lv_cnt = 0;
  WsPurchase lv_rec_ws_pur;
  rt::set_null(lv_rec_ws_pur);
  Carrier lv_carrier;
  rt::Date lv_dv_date;
  RsPurchase lv_rec_rs_pur;
  Sales lv_rec_sales;
  rt::Integer lv_customer;

  format_blender_report blender;
  format_asciifile_report ascii;
  std::optional<CheckOfRun> lv_check;
  try {
    // The whole run reads one state of the database, so that a filing never
    // mixes two; other clerks go on saving meanwhile. It ends with the
    // reports, before the output menu waits for the clerk.
    rt::ReadSnapshot lv_snapshot;

    // No company row leaves the name, city and state NULL: the outputs show
    // them empty.
    rt::select_one(kCompany, {}, rt::into(mv_co_company_name, mv_city, mv_state),
                   rt::ManyRows::First);

    rt::Cursor c_ws_purchase;
    c_ws_purchase.declare(kWsPurchase);
    lv_cmd = kDefaultPathCommand;
    if (mv_rec_parm.path.is_null()) mv_rec_parm.path = site::rx_shell(lv_cmd);
    // The schedule is written once, where it ends up.
    const bool lv_handed_over = outputs.schedule_file && outputs.schedule_file->empty();
    if (lv_handed_over) lv_tmpfile = site::get_mktemp();

    for (const rt::Report::Tap& tap : outputs.schedule_taps) blender.add_tap(tap);
    if (lv_handed_over)
      blender.start(lv_tmpfile.clipped());
    else if (outputs.schedule_file)
      blender.start(*outputs.schedule_file);
    else
      blender.start_without_file();
    // The state file is checked as it is written.
    lv_check.emplace(mv_rec_parm.path.clipped());
    ascii.add_tap(lv_check->tap());
    for (const rt::Report::Tap& tap : outputs.state_taps) ascii.add_tap(tap);
    // Its copy in the archive of filings, and its digest, as it is written.
    ascii.add_tap(mv_filing.tap());
    ascii.start(mv_rec_parm.path.clipped());
    lv_cnt = 0;
    if (on_screen) {
      // Drawn now: the run reads no key before the output menu.
      rt::message("Processing report... Please wait");
      rt::refresh();
    }
    // How far the run has come, on the message line as it goes; there, at
    // the terminal, the clerk can stop it (RunStopped).
    rt::Integer lv_deliveries;
    rt::select_one(kPeriodDeliveries, rt::args(mv_rec_parm.begdate, mv_rec_parm.enddate),
                   rt::into(lv_deliveries));
    RunProgress lv_progress(on_screen, lv_deliveries.is_null() ? 0 : lv_deliveries.get());

    // All rows of one delivery pass or fail together: the check looks at the
    // delivery alone (one check for the three cursors). Each row comes with
    // its carrier: the select reads it for both reports.
    BlendCheck lv_blends;
    WsPurchase lv_row_before;  // the row before, for the cursor's DISTINCT
    for (auto row :
         c_ws_purchase.each(period_args(), rt::into(lv_rec_ws_pur, lv_carrier, lv_dv_date))) {
      lv_progress.wholesale(lv_rec_ws_pur.fmmb_dv_nbr.is_null() ? -1
                                                                : lv_rec_ws_pur.fmmb_dv_nbr.get());
      // A row that differs in none of the fourteen columns from the one
      // before it is the same row (equal rows come together in the order).
      if (rt::same_values(lv_rec_ws_pur, lv_row_before)) continue;
      lv_row_before = lv_rec_ws_pur;
      if (!lv_blends.passes(lv_rec_ws_pur.fmmb_dv_nbr, lv_dv_date)) continue;
      blender.every_row(lv_rec_ws_pur, lv_carrier);
      ascii.every_row(lv_rec_ws_pur, lv_carrier);
      lv_cnt = lv_cnt + 1;
    }

    // No row sent: the state file still gets one record, the printed
    // schedule none.
    if (lv_cnt == 0) {
      ascii.zero_activity();
      if (on_screen) rt::display_at(kZeroActivity, 23, 1);
    }

    // Both reports end with the period's retail purchases and then its sales,
    // after their own rows: the printed schedule with a total after each, the
    // state file with a record for each. Each select is read once, here, for
    // both. Only the period's blend deliveries pass: the selects read the
    // ranges of delivery numbers that hold them, one after the other, in
    // invoice order (or the whole period, when the numbers lie far apart).
    const auto lv_ranges = lv_blends.invoice_ranges();
    rt::Integer lv_first, lv_last;
    auto each_range = [&](const auto& read) {
      if (!lv_ranges) return read(period_args());
      for (const BlendCheck::Range& r : *lv_ranges) {
        lv_first = r.first;
        lv_last = r.last;
        read(period_args(lv_first, lv_last));
      }
    };
    rt::Cursor c_rs_purchase;
    c_rs_purchase.declare(lv_ranges ? kRsPurchaseOfInvoices : std::string(kRsPurchase));
    each_range([&](const rt::Params& args) {
      for (auto row : c_rs_purchase.each(args, rt::into(lv_rec_rs_pur))) {
        // The retail purchases are about a quarter of the rest of the work.
        lv_progress.after_wholesale(0.25 * lv_blends.share_below(lv_rec_rs_pur.fmd_invoice));
        if (!lv_blends.passes(lv_rec_rs_pur.fmd_invoice, lv_rec_rs_pur.fmd_date)) continue;
        blender.retail_purchase(lv_rec_rs_pur);
        ascii.retail_purchase(lv_rec_rs_pur);
      }
    });
    blender.purchases_total();
    rt::Cursor c_ws_rs_sales;
    c_ws_rs_sales.declare(lv_ranges ? kSalesOfInvoices : std::string(kSales));
    each_range([&](const rt::Params& args) {
      for (auto row : c_ws_rs_sales.each(args, rt::into(lv_rec_sales, lv_customer))) {
        lv_progress.after_wholesale(0.25 + 0.75 * lv_blends.share_below(lv_rec_sales.fmd_invoice));
        if (!lv_blends.passes(lv_rec_sales.fmd_invoice, lv_rec_sales.fmd_date)) continue;
        blender.sale(lv_rec_sales, lv_customer);
        ascii.sale(lv_rec_sales);
      }
    });

    blender.finish();
    ascii.finish();
    if (outputs.state_written) outputs.state_written();
    lv_progress.done();
  } catch (const RunStopped&) {
    // The reports and their taps drop what they began as they go; the
    // schedule's temporary file goes too.
    if (!lv_tmpfile.is_null()) site::drop_mktemp(lv_tmpfile);
    throw;
  }
  lv_check->finish({blender.total_purchases(), blender.total_sales()});
  mv_state_check.written = ascii.lines_written();
  mv_filing.written(mv_state_check.check);
  if (!lv_tmpfile.is_null()) hand_over_report(lv_tmpfile, lv_cnt, "");
  return lv_cnt;
}

}  // namespace bdsched
