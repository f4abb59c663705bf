// The bdsched test fixture: the company rows, the delivery builder, the run
// of the driver on the virtual terminal and the comparisons of its outputs.
#include "bdsched/bdsched_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "bdsched/bdsched.h"
#include "clock/clock.h"
#include "screen/keys.h"
#include "site/site.h"

namespace bdsched::testing {

// The tables refer to one another by number, and month_of_every_kind uses the same vendor,
// customer, terminal and product numbers, so a number changed here has to change there too.
// Federal ids stand both with a hyphen (38-2214567) and as bare digits (351234987), and customer
// 1002 has a null an_company.
const char* const kCompany = R"(
INSERT INTO co_company_name (con_name, con_address1, con_zip_code, con_fiscal_month)
  VALUES ('Lakeshore Fuel Co', '12 Portage Ave', '49783', 1);
INSERT INTO sys_zip (zip_code, city, state) VALUES
  ('49783', 'Sault Sainte Marie Township', 'MI'),
  ('49441', 'Muskegon', 'MI'),
  ('46394', 'Whiting', 'IN'),
  ('49464', 'Zeeland', 'MI'),
  ('49426', 'Hudsonville', 'MI'),
  ('49424', 'Holland', 'MI');
INSERT INTO sys_param (param_num, param_value) VALUES (9008, '38-2719034'), (10004, 'BLN-004417');
INSERT INTO sys_prft_ctr (prft_ctr, prft_name, prft_zip_code) VALUES (2, 'Holland Travel Center', '49424');
INSERT INTO fm_terminal (fmt_code, fmt_zip_code) VALUES ('T1', '49441'), ('T2', '46394');
INSERT INTO p_altname (pn_vendor, pn_company) VALUES
  (5001, 'Great Lakes Refining LLC'),
  (5002, 'Hoosier Biofuels Inc'),
  (6001, 'Wolverine Tank Lines Inc'),
  (6002, 'Ottawa Bulk Haulers LLC'),
  (6003, 'Northern Haulers Inc');
INSERT INTO p_vendor (pm_vendor, pm_fed_id) VALUES
  (5001, '38-2214567'), (5002, '351234987'), (6001, '38-1234567'), (6002, '382987654');
INSERT INTO ar_altname (an_customer, an_zip_code, an_name, an_first_name, an_company) VALUES
  (1001, '49464', 'Brouwer', 'Jan', 'Ottawa Farms Cooperative'),
  (1002, '49426', 'VanderMolen', 'Pieter', NULL);
INSERT INTO inv_header (ivh_link, ivh_product, ivh_desc, ivh_prodtcl) VALUES
  (101, 'ULSD', 'Clear diesel', 'CLEAR'),
  (102, 'ULSDDYED', 'Dyed diesel', 'DYED'),
  (103, 'B100', 'Biodiesel', 'BIOC'),
  (104, 'B100D', 'Dyed biodiesel', 'DYED'),
  (105, 'ADDPK', 'Cold flow additive', 'ADD'),
  (106, 'KERO', 'Kerosene', NULL),
  (111, 'B05', 'B5 clear', 'CLEAR'),
  (112, 'B20', 'B20 clear', 'CLEAR'),
  (113, 'D05', 'B5 dyed', 'DYED'),
  (114, 'D20', 'B20 dyed', 'DYED');
INSERT INTO inv_bilmat (bm_prodlnk, bm_used_prodlnk) VALUES
  (111, 101), (111, 103), (111, 105), (111, 106),
  (112, 101), (112, 103),
  (113, 102), (113, 104),
  (114, 102), (114, 104);
)";

// The entries are positional, in the member order of Delivery and Lift, so a member inserted in
// the middle of either struct would shift the values. That is why 410002 spells out a lading of 0
// and an empty dv_vol just to reach the terminal "T2".
const std::vector<Delivery>& month_of_every_kind() {
  static const std::vector<Delivery> month = {
      {409990,
       "2026-10-29",
       1001,
       "C",
       6001,
       112,
       {{101, 5001, "6400"}, {103, 5002, "1600"}},
       "8000"},
      {410001,
       "2026-11-03",
       1001,
       "C",
       6001,
       111,
       {{101, 5001, "5600"}, {103, 5002, "1400"}},
       "7000"},
      {410002,
       "2026-11-05",
       1002,
       "C",
       6003,
       114,
       {{102, 5001, "2400", 0, "", "T2"}, {104, 5002, "-100.50", 0, "", "T2"}},
       "2299.50"},
      {410003, "2026-11-10", 1001, "C", 6001, 111, {{111, 5001, "4000"}}, "4000"},
      {410004,
       "2026-11-12",
       1001,
       "C",
       6002,
       112,
       {{101, 5001, "1000", 1}, {101, 5001, "1000", 1}, {103, 5002, "250", 2}},
       "1250"},
      {410005,
       "2026-11-17",
       1002,
       "C",
       6001,
       114,
       {{102, 5001, "600000"}, {102, 5002, "500000"}},
       "150000"},
      {410006, "2026-11-19", 1001, "C", 6001, 111, {{105, 5001, "30"}, {105, 5002, "20"}}, "50"},
      {410007, "2026-11-20", 1002, "C", 6001, 111, {{106, 5001, "40"}, {106, 5002, "60"}}, "100"},
      {410008, "2026-11-20", 2, "I", 6002, 112, {{101, 5001, "3200"}, {103, 5002, "800"}}, "4000"},
      {410009, "2026-11-24", 2, "I", 6001, 111, {{111, 5001, "5000"}}, "5000"},
  };
  return month;
}

// The invoice number doubles as the movement number and ties all the rows together. Volumes go in
// unquoted, so the text "NULL" becomes an SQL null; strings are quoted without escaping, so they
// must hold no apostrophe.
std::string rows_of(const Delivery& d) {
  const std::string inv = std::to_string(d.invoice);
  std::string s = "INSERT INTO fm_movement (fmm_movement, fmm_carrier) VALUES (" + inv + ", " +
                  std::to_string(d.carrier) + ");";
  s += "INSERT INTO fm_delivery (fmd_invoice, fmd_date, fmd_dest_code, fmd_dest_flag, "
       "fmd_movement) VALUES (" +
       inv + ", '" + d.date + "', " + std::to_string(d.dest) + ", '" + d.flag + "', " + inv + ");";
  std::vector<int> ladings;
  for (size_t i = 0; i < d.lifts.size(); ++i) {
    const Lift& l = d.lifts[i];
    // A lift without a lading number takes its position, counted from 1. The ladings 1, 1 and 2 of
    // 410004 give 4100041 twice and 4100042. Numbers up to 10 stay clear of the next invoice; 11
    // on 410001 would give 4100021, the first lading of 410002.
    int bl = d.invoice * 10 + (l.lading ? l.lading : int(i) + 1);
    // Only the first lift on a lading writes its row, so the terminal and supplier of that lift
    // count for the whole lading. The balance line below is written for each lift, shared lading
    // or not.
    if (std::find(ladings.begin(), ladings.end(), bl) == ladings.end()) {
      ladings.push_back(bl);
      s += "INSERT INTO fm_lading (fml_movement, fml_bl_nbr, fml_date, fml_terminal, fml_vendor) "
           "VALUES (" +
           inv + ", " + std::to_string(bl) + ", '" + d.date + "', '" + l.terminal + "', " +
           std::to_string(l.supplier) + ");";
    }
    s += "INSERT INTO fm_mv_bal (fmmb_movement, fmmb_bl_nbr, fmmb_dv_nbr, fmmb_dv_prodlnk, "
         "fmmb_bl_prodlnk, fmmb_dv_vol, fmmb_bl_vol) VALUES (" +
         inv + ", " + std::to_string(bl) + ", " + inv + ", " + std::to_string(d.delivered) + ", " +
         std::to_string(l.lifted) + ", " + (l.dv_vol.empty() ? l.bl_vol : l.dv_vol) + ", " +
         l.bl_vol + ");";
  }
  s += "INSERT INTO fm_delvr_d (fmdd_invoice, fmdd_prodlnk, fmdd_gross) VALUES (" + inv + ", " +
       std::to_string(d.delivered) + ", " + d.gross + ");";
  return s;
}

BdschedTest::BdschedTest(bool company_rows) {
  if (company_rows) add(kCompany);
  rt::set_clock([] {
    return std::chrono::sys_days{std::chrono::year{2027} / 1 / 5} + std::chrono::hours{12};
  });
  // The value is copied before setenv, which may invalidate the pointer from getenv. The flag
  // tells an unset HOME from an empty one, so that the destructor can unset it again.
  if (const char* h = std::getenv("HOME")) {
    had_home_ = true;
    old_home_ = h;
  }
  ::setenv("HOME", db.dir().c_str(), 1);
  // The archive of filings in $HOME/filings, whatever the tester's setting.
  if (const char* a = std::getenv("FILING_ARCHIVE")) old_archive_ = a;
  ::unsetenv("FILING_ARCHIVE");
  // A relative path typed as a parameter, such as "state.txt", lands in the database's directory
  // from here on.
  old_cwd_ = std::filesystem::current_path().string();
  std::filesystem::current_path(db.dir());

  init_module();
  screen_options();
  rt::defer_interrupt();
  saved_hand_over_ = hand_over_report;
  // The recorder captures this fixture, so the destructor has to put the saved function back
  // before the object is gone.
  hand_over_report = [this](const rt::Char<20>& file, const rt::Integer& rows,
                            const std::string& text) {
    rt::refresh();
    out_.handed_over = true;
    // A null count is recorded as -1, which is also the value before any hand-over; handed_over
    // tells the two apart.
    out_.rows = rows.is_null() ? -1 : long(rows.get());
    out_.text = text;
    out_.printed = lines_of(file.clipped());
    out_.printed_text = text_of(file.clipped());
    out_.line22 = vt.line(22);
    out_.line23 = vt.line(23);
    // Dropped last, after both readings of the printed file.
    site::drop_mktemp(file);
  };
}

// The body runs before the members are destroyed, so the process has left db.dir() by the time db
// goes.
BdschedTest::~BdschedTest() {
  hand_over_report = saved_hand_over_;
  std::filesystem::current_path(old_cwd_);
  if (had_home_)
    ::setenv("HOME", old_home_.c_str(), 1);
  else
    ::unsetenv("HOME");
  if (old_archive_)
    ::setenv("FILING_ARCHIVE", old_archive_->c_str(), 1);
  else
    ::unsetenv("FILING_ARCHIVE");
  rt::set_clock({});
}

void BdschedTest::add(const std::vector<Delivery>& deliveries) const {
  std::string s;
  for (const Delivery& d : deliveries) s += rows_of(d);
  db.exec(s);
}

void BdschedTest::type_parameters(const Parameters& p) {
  auto field = [&](const std::string& text, bool date) {
    vt.type(text);
    // A full date such as "11/01/2026" moves on by itself, and a Return after it would skip the
    // next field. An empty or shorter date still needs the Return.
    if (!(date && text.size() == 10)) vt.press(rt::key::Return);
  };
  field(p.path, false);
  field(p.begdate, true);
  field(p.enddate, true);
  field(p.prod1, false);
  field(p.prod2, false);
  field(p.prod3, false);
  vt.type(p.prod4);
  // Accept ends the input from the last field, which therefore gets no Return of its own.
  vt.press(rt::key::Accept);
}

Outputs BdschedTest::run(const Parameters& p) {
  type_parameters(p);
  return run_queued();
}

Outputs BdschedTest::run_queued() {
  // Cleared so that a run that never reaches the hand-over doesn't give back the outputs of the
  // run before it.
  out_ = Outputs{};
  init_module();
  blender_report();
  // Keys left over mean that the driver ended before it had read all the input. The check is not
  // fatal, so the caller still gets the outputs.
  EXPECT_EQ(vt.keys_left(), 0) << "keys left over";
  return out_;
}

}  // namespace bdsched::testing
