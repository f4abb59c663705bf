// The month of deliveries the schedule reads during the load, and one run
// of the schedule's driver over it.
#include "report_run.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bdsched/bdsched.h"
#include "bdsched/filing_register.h"
#include "clock/clock.h"
#include "screen/keys.h"
#include "screen/screen.h"
#include "screen/virtual_terminal.h"
#include "site/site.h"

namespace load {
namespace {

// Rows of one table gathered into multi-row inserts.
class Inserts {
 public:
  explicit Inserts(std::string head) : head_(std::move(head)) {}
  void add(const std::string& values) {
    if (rows_ == kRowsPerInsert) flush();
    body_ += (rows_ ? ",\n  (" : "  (") + values + ")";
    ++rows_;
  }
  std::string text() {
    flush();
    return out_;
  }

 private:
  static constexpr int kRowsPerInsert = 500;
  void flush() {
    if (rows_) out_ += head_ + " VALUES\n" + body_ + ";\n";
    body_.clear();
    rows_ = 0;
  }
  std::string head_, body_, out_;
  int rows_ = 0;
};

std::string n(long long v) {
  return std::to_string(v);
}
std::string q(const std::string& s) {
  return "'" + s + "'";
}
std::string gallons(long long hundredths) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%lld.%02lld", hundredths / 100, hundredths % 100);
  return buf;
}

}  // namespace

std::string month_of_deliveries(int count, unsigned long long seed) {
  std::mt19937_64 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const std::vector<std::string> terminals = {"T38MI3001", "T38MI3020", "T35IN3205"};

  Inserts movements("INSERT INTO fm_movement (fmm_movement, fmm_carrier)");
  Inserts deliveries(
      "INSERT INTO fm_delivery (fmd_invoice, fmd_date, fmd_dest_code, fmd_dest_flag, "
      "fmd_movement)");
  Inserts ladings(
      "INSERT INTO fm_lading (fml_movement, fml_bl_nbr, fml_date, fml_terminal, fml_vendor)");
  Inserts balances(
      "INSERT INTO fm_mv_bal (fmmb_movement, fmmb_bl_nbr, fmmb_dv_nbr, fmmb_dv_prodlnk, "
      "fmmb_bl_prodlnk, fmmb_dv_vol, fmmb_bl_vol)");
  Inserts lines("INSERT INTO fm_delvr_d (fmdd_invoice, fmdd_prodlnk, fmdd_gross)");

  for (int i = 0; i < count; ++i) {
    const long long inv = 600001 + i;
    char date[16];
    std::snprintf(date, sizeof date, "2026-12-%02d", pick(1, 31));
    const long long gross = pick(20, 80) * 10000LL;  // 2,000 to 8,000 gallons, in hundredths
    int kind = pick(0, 99);
    // Blends: B05 (111) and B20 (112) of clear diesel (101) and B100 (103),
    // D05 (113) and D20 (114) of dyed diesel (102) and dyed B100 (104).
    int product = 111 + pick(0, 3);
    bool dyed = product >= 113;
    int percent = (product == 111 || product == 113) ? 5 : 20;
    bool store = kind >= 80;  // into one of the company's stores, flag "I"
    if (store) {
      product = 111 + pick(0, 1);
      dyed = false;
      percent = product == 111 ? 5 : 20;
    }
    int dest = store ? pick(1, 3) : 1001 + pick(0, 4);

    movements.add(n(inv) + ", " + n(6001 + pick(0, 2)));
    deliveries.add(n(inv) + ", " + q(date) + ", " + n(dest) + ", " + q(store ? "I" : "C") + ", " +
                   n(inv));
    struct Lift {
      int lifted, supplier;
      long long vol;
    };
    std::vector<Lift> lifts;
    if (kind < 55 || store) {
      // Blended on the truck: the diesel and the B100 lifted apart.
      long long bio = gross * percent / 100;
      lifts = {{dyed ? 102 : 101, 5001, gross - bio}, {dyed ? 104 : 103, 5002 + pick(0, 1), bio}};
    } else if (kind < 70) {
      // Bought blended at the terminal: no blend of ours.
      lifts = {{product, 5001, gross}};
    } else {
      // Plain diesel, which the schedule does not select.
      product = 101;
      lifts = {{101, 5001, gross}};
    }
    const std::string& terminal = terminals[size_t(pick(0, 2))];
    for (size_t l = 0; l < lifts.size(); ++l) {
      const long long bl = inv * 10 + static_cast<long long>(l) + 1;
      ladings.add(n(inv) + ", " + n(bl) + ", " + q(date) + ", " + q(terminal) + ", " +
                  n(lifts[l].supplier));
      balances.add(n(inv) + ", " + n(bl) + ", " + n(inv) + ", " + n(product) + ", " +
                   n(lifts[l].lifted) + ", " + gallons(lifts[l].vol) + ", " +
                   gallons(lifts[l].vol));
    }
    lines.add(n(inv) + ", " + n(product) + ", " + gallons(gross));
  }
  return movements.text() + deliveries.text() + ladings.text() + balances.text() + lines.text();
}

ReportRun run_report(const std::string& state_path) {
  rt::VirtualTerminal vt;
  rt::ScreenSession session(vt);
  // The state file's last field is today's date: fixed, so that every run
  // writes the same bytes over the same rows whatever the hour.
  rt::set_clock([] {
    return std::chrono::sys_days{std::chrono::year{2027} / 1 / 5} + std::chrono::hours{12};
  });
  bdsched::init_module();
  bdsched::screen_options();
  rt::defer_interrupt();
  ReportRun out;
  bdsched::hand_over_report = [&](const rt::Char<20>& file, const rt::Integer& rows,
                                  const std::string&) {
    out.rows = rows.is_null() ? -1 : long(rows.get());
    site::drop_mktemp(file);
  };
  // The fields in order; a date of ten characters moves on by itself.
  vt.type(state_path);
  vt.press(rt::key::Return);
  vt.type(kMonthBegin);
  vt.type(kMonthEnd);
  for (const char* code : {"B05", "B20", "D05"}) {
    vt.type(code);
    vt.press(rt::key::Return);
  }
  vt.type("D20");
  vt.press(rt::key::Accept);
  // The month is filed after the first run: each run after it is asked, and
  // files a new original return, the same bytes.
  rt::Date month_end;
  if (month_end.assign_text(kMonthEnd) == 0 && bdsched::last_written_filing(month_end))
    vt.type("n");

  auto start = std::chrono::steady_clock::now();
  bdsched::blender_report();
  out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  rt::set_clock({});
  return out;
}

}  // namespace load
