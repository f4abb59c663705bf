// The month generator: reference rows first (company, places, vendors,
// customers, products), then the deliveries one movement at a time. Every
// choice comes from one seeded generator of its own (splitmix64), never from
// the standard library's distributions, whose results differ between
// library versions.
#include "month.h"

#include <array>
#include <cstdio>
#include <vector>

namespace bench {
namespace {

class Random {
 public:
  explicit Random(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  std::uint64_t next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // 0 <= result < n
  long below(long n) { return long(next() % std::uint64_t(n)); }
  long between(long lo, long hi) { return lo + below(hi - lo + 1); }
  // True `per_mille` times in a thousand.
  bool chance(int per_mille) { return below(1000) < per_mille; }
  template <class T, size_t N>
  const T& pick(const std::array<T, N>& a) {
    return a[size_t(below(long(N)))];
  }

 private:
  std::uint64_t s_;
};

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// A value for a CHAR(n) column: the server refuses a longer one.
std::string fit(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  return s;
}

std::string quoted_or_null(const std::string& s, bool null) {
  return null ? "NULL" : quoted(s);
}

// Gallons in hundredths as SQL text: "5600", "2299.50", "-100.25".
std::string gallons(long hundredths) {
  long whole = hundredths / 100, cents = hundredths % 100;
  if (cents == 0) return std::to_string(whole);
  if (cents < 0) cents = -cents;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%s%ld.%02ld", hundredths < 0 && whole == 0 ? "-" : "", whole,
                cents);
  return buf;
}

bool leap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}
int days_in(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : days[m - 1];
}

// A day of the month counted from the 1st (0 the last day of the month
// before, days_in + 1 the first of the next) as 'yyyy-mm-dd'.
std::string iso_day(int y, int m, int day) {
  if (day < 1) {
    m -= 1;
    if (m == 0) {
      m = 12;
      y -= 1;
    }
    day += days_in(y, m);
  } else if (day > days_in(y, m)) {
    day -= days_in(y, m);
    m += 1;
    if (m == 13) {
      m = 1;
      y += 1;
    }
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, day);
  return buf;
}

// Rows of one table, written as INSERTs of many rows each. Each table
// gathers its own statement, so that the rows of several tables can be made
// side by side; only whole statements reach the text.
class Table {
 public:
  Table(std::string head, std::string& sink) : head_(std::move(head)), sink_(sink) {}
  ~Table() { flush(); }
  void row(const std::string& values) {
    pending_ += rows_ == 0 ? head_ + " VALUES\n  (" : ",\n  (";
    pending_ += values;
    pending_ += ")";
    if (++rows_ == kRowsPerInsert) flush();
  }
  void flush() {
    if (rows_ > 0) sink_ += pending_ + ";\n";
    pending_.clear();
    rows_ = 0;
  }

 private:
  static constexpr int kRowsPerInsert = 500;
  std::string head_;
  std::string& sink_;
  std::string pending_;
  int rows_ = 0;
};

constexpr std::array<const char*, 40> kTowns = {
    "Grand Rapids", "Holland",      "Zeeland",        "Hudsonville", "Muskegon",
    "Lansing",      "Cadillac",     "Mount Pleasant", "Big Rapids",  "Traverse City",
    "Alpena",       "Gaylord",      "Petoskey",       "Ludington",   "Manistee",
    "Grayling",     "Houghton",     "Marquette",      "Escanaba",    "Ironwood",
    "Kalamazoo",    "Battle Creek", "Jackson",        "Ann Arbor",   "Saginaw",
    "Bay City",     "Midland",      "Flint",          "Port Huron",  "Monroe",
    "Adrian",       "Hillsdale",    "Coldwater",      "Sturgis",     "Three Rivers",
    "Allegan",      "Greenville",   "Ionia",          "Owosso",      "Sault Sainte Marie"};
constexpr std::array<const char*, 12> kSurnames = {
    "Brouwer", "VanderMolen", "Lindqvist", "Kowalski", "Fairbanks", "Hoekstra",
    "DeVries", "Nowak",       "Anderson",  "O'Brien",  "Schmidt",   "Bouma"};
constexpr std::array<const char*, 10> kFirstNames = {
    "Jan", "Pieter", "Erik", "Dorota", "Lee", "Margaret", "Anna", "Tomasz", "Ruth", "Henk"};
constexpr std::array<const char*, 8> kTrades = {
    "Farms Cooperative", "Marine Services", "Road Commission", "Excavating Inc",
    "Trucking LLC",      "Public Schools",  "Grain Elevator",  "Orchards"};

// Product links of the generated month.
enum Link : int {
  kDiesel = 101,      // ULSD, CLEAR
  kDyedDiesel = 102,  // ULSDDYED, DYED
  kB100 = 103,        // BIOC
  kB100Dyed = 104,    // B100D, DYED
  kAdditive = 105,    // class ADD: no code of its own
  kKerosene = 106,    // no tax class
  kB05 = 111,
  kB20 = 112,
  kD05 = 113,
  kD20 = 114,
  kGasoline = 121,  // no blend
};

constexpr int kFirstVendor = 5001;
constexpr int kSuppliers = 40;
constexpr int kVendors = 393;
constexpr int kFirstCarrier = kFirstVendor + kSuppliers;
constexpr int kLastVendor = kFirstVendor + kVendors - 1;
constexpr int kZips = 400;
constexpr int kTerminals = 12;
constexpr int kFirstCustomer = 1001;

std::string zip_of(int i) {
  return std::to_string(48001 + i);
}

class Generator {
 public:
  Generator(const MonthOptions& o, const std::function<void(const std::string&)>& out)
      : o_(o), out_(out), rnd_(o.seed) {
    customers_ = int(std::min<long>(5000, std::max<long>(60, o.deliveries / 40)));
    stores_ = int(std::min<long>(25, std::max<long>(3, o.deliveries / 2000)));
  }

  void run() {
    reference_rows();
    deliveries();
    drain(true);
  }

 private:
  // Awkward cases: `normal` per mille in a benchmark month, `awkward` in a test month.
  bool odd(int normal, int awkward) { return rnd_.chance(o_.awkward ? awkward : normal); }

  void drain(bool all) {
    if (all || buf_.size() > (1u << 20)) {
      if (!buf_.empty()) out_(buf_);
      buf_.clear();
    }
  }

  void reference_rows() {
    // The company's town is longer than the sales records' city field.
    buf_ +=
        "INSERT INTO co_company_name (con_name, con_address1, con_zip_code, con_phone, "
        "con_fiscal_month) VALUES ('Lakeshore Petroleum Company', '1450 Leonard St NW', '49783', "
        "'(616) 555-0142', 1);\n"
        "INSERT INTO sys_param (param_num, param_value) VALUES (9008, '38-2719034'), "
        "(10004, 'BLN-004417');\n";
    {
      Table zip("INSERT INTO sys_zip (zip_code, city, state)", buf_);
      zip.row("'49783', 'Sault Sainte Marie Township', 'MI'");
      for (int i = 0; i < kZips; ++i) {
        std::string city = kTowns[size_t(i) % kTowns.size()];
        if (i % 7 == 3) city += " Township";
        const char* state = i % 23 == 5 ? "IN" : i % 29 == 6 ? "OH" : "MI";
        // A place without a city or a state on file prints blanks.
        bool no_city = o_.awkward && i % 37 == 4;
        zip.row(quoted(zip_of(i)) + ", " + quoted_or_null(city, no_city) + ", " +
                quoted_or_null(state, o_.awkward && i % 41 == 9));
      }
    }
    {
      Table pc("INSERT INTO sys_prft_ctr (prft_ctr, prft_name, prft_zip_code)", buf_);
      for (int s = 1; s <= stores_; ++s)
        pc.row(std::to_string(s) + ", " +
               quoted(std::string(kTowns[size_t(s * 3) % kTowns.size()]) + " Travel Center") +
               ", " + quoted(zip_of(s * 11 % kZips)));
    }
    {
      Table t("INSERT INTO fm_terminal (fmt_code, fmt_zip_code)", buf_);
      for (int i = 0; i < kTerminals; ++i) {
        // The last terminal's zip code is not on file: its liftings drop out
        // of the selects that name the origin.
        std::string zip = i == kTerminals - 1 && o_.awkward ? "99999" : zip_of(i * 31 % kZips);
        t.row(quoted("T38MI" + std::to_string(3001 + i)) + ", " + quoted(zip));
      }
    }
    {
      Table names("INSERT INTO p_altname (pn_vendor, pn_company)", buf_);
      Table ids("INSERT INTO p_vendor (pm_vendor, pm_fed_id)", buf_);
      for (int v = kFirstVendor; v <= kLastVendor; ++v) {
        bool supplier = v < kFirstCarrier;
        std::string name = std::string(kTowns[size_t(v) % kTowns.size()]) +
                           (supplier ? " Refining LLC" : " Tank Lines Inc");
        // A name that fills its column to the last character.
        if (v % 9 == 4) name = "Great Lakes Petroleum Transport";
        name = fit(name, 30);
        // Carriers without a name, or without a vendor row, are not found by
        // the carrier lookup and print blank.
        if (supplier || v % 50 != 7) names.row(std::to_string(v) + ", " + quoted(name));
        if (supplier || v % 30 != 11) {
          int digits = int(1000000 + (v * 7919) % 9000000);
          std::string id =
              v % 4 == 1 ? "38" + std::to_string(digits) + "0" : "38-" + std::to_string(digits);
          if (id.size() > 11) id.resize(11);
          ids.row(std::to_string(v) + ", " + quoted_or_null(id, !supplier && v % 17 == 3));
        }
      }
    }
    {
      Table c(
          "INSERT INTO ar_altname (an_customer, an_zip_code, an_name, an_first_name, "
          "an_company)",
          buf_);
      for (int i = 0; i < customers_; ++i) {
        std::string zip = o_.awkward && i % 31 == 30 ? "00000" : zip_of(int(rnd_.below(kZips)));
        std::string surname = rnd_.pick(kSurnames);
        std::string first = rnd_.pick(kFirstNames);
        std::string company =
            fit(std::string(kTowns[size_t(i) % kTowns.size()]) + " " + rnd_.pick(kTrades), 30);
        c.row(std::to_string(kFirstCustomer + i) + ", " + quoted(zip) + ", " +
              quoted_or_null(surname, o_.awkward && i % 19 == 2) + ", " +
              quoted_or_null(first, i % 5 == 1) + ", " + quoted_or_null(company, i % 3 == 0));
      }
    }
    buf_ +=
        "INSERT INTO inv_header (ivh_link, ivh_product, ivh_desc, ivh_prodtcl) VALUES\n"
        "  (101, 'ULSD', 'Clear ultra low sulfur diesel', 'CLEAR'),\n"
        "  (102, 'ULSDDYED', 'Dyed ultra low sulfur diesel', 'DYED'),\n"
        "  (103, 'B100', 'Biodiesel', 'BIOC'),\n"
        "  (104, 'B100D', 'Dyed biodiesel', 'DYED'),\n"
        "  (105, 'ADDPK', 'Cold flow additive', 'ADD'),\n"
        "  (106, 'KERO', 'Kerosene', NULL),\n"
        "  (111, 'B05', 'B5 clear biodiesel blend', 'CLEAR'),\n"
        "  (112, 'B20', 'B20 clear biodiesel blend', 'CLEAR'),\n"
        "  (113, 'D05', 'B5 dyed biodiesel blend', 'DYED'),\n"
        "  (114, 'D20', 'B20 dyed biodiesel blend', 'DYED'),\n"
        "  (121, 'UNL87', 'Unleaded gasoline', 'GAS');\n"
        "INSERT INTO inv_bilmat (bm_prodlnk, bm_used_prodlnk) VALUES\n"
        "  (111, 101), (111, 103), (111, 105), (111, 106), (112, 101), (112, 103),\n"
        "  (113, 102), (113, 104), (114, 102), (114, 104);\n";
    drain(false);
  }

  struct Line {
    int lading;  // index into the movement's ladings
    int lifted;
    std::string bl_vol, dv_vol;
  };
  struct Delivery {
    long invoice;
    int delivered;
    std::vector<Line> lines;
  };

  long volume() {
    if (odd(1, 20)) return rnd_.between(100000, 900000) * 100;  // too wide for the masks
    long v = rnd_.between(5, 90) * 10000;
    if (rnd_.chance(300)) v += rnd_.between(1, 99);
    if (rnd_.chance(50)) v += 50;  // half a gallon: the masks round it
    return v;
  }

  std::string volume_text(long hundredths) {
    if (odd(2, 30)) return "NULL";
    if (odd(5, 50)) hundredths = -hundredths / 10;  // a correction
    return gallons(hundredths);
  }

  // The balance lines of one delivery of product `delivered`, lifted on the
  // movement's `ladings` ladings.
  std::vector<Line> lines_of(int delivered, int ladings) {
    auto lading = [&] { return int(rnd_.below(ladings)); };
    auto line = [&](int lifted) {
      std::string bl = volume_text(volume());
      std::string dv = rnd_.chance(100) ? gallons(rnd_.between(50000, 900000)) : bl;
      return Line{lading(), lifted, bl, dv};
    };
    bool dyed = delivered == kD05 || delivered == kD20;
    int base = dyed ? kDyedDiesel : kDiesel, bio = dyed ? kB100Dyed : kB100;
    std::vector<Line> out;
    long kind = rnd_.below(100);
    bool blend = delivered >= kB05 && delivered <= kD20;
    if (!blend) {
      out.push_back(line(delivered == kGasoline ? kGasoline : delivered));
    } else if (kind < 80) {  // blended on the truck: passes the blend check
      out.push_back(line(base));
      out.push_back(line(bio));
      if (delivered == kB05 && odd(60, 150))
        out.push_back(line(rnd_.chance(500) ? kAdditive : kKerosene));
      if (odd(20, 80)) out.push_back(out.front());  // the same line twice: one row after DISTINCT
      if (odd(10, 60)) out.push_back(line(base));   // a second lift of the base product
    } else if (kind < 93) {  // bought blended at the terminal: no blend of ours
      out.push_back(line(delivered));
    } else {  // only the diesel was lifted: one pair, no blend
      out.push_back(line(base));
    }
    return out;
  }

  void deliveries() {
    Table movement("INSERT INTO fm_movement (fmm_movement, fmm_carrier)", buf_);
    Table lading(
        "INSERT INTO fm_lading (fml_movement, fml_bl_nbr, fml_date, fml_terminal, "
        "fml_vendor)",
        buf_);
    Table delivery(
        "INSERT INTO fm_delivery (fmd_invoice, fmd_date, fmd_dest_code, "
        "fmd_dest_flag, fmd_movement)",
        buf_);
    Table bal(
        "INSERT INTO fm_mv_bal (fmmb_movement, fmmb_bl_nbr, fmmb_dv_nbr, fmmb_dv_prodlnk, "
        "fmmb_bl_prodlnk, fmmb_dv_vol, fmmb_bl_vol)",
        buf_);
    Table lines("INSERT INTO fm_delvr_d (fmdd_invoice, fmdd_prodlnk, fmdd_gross)", buf_);
    static constexpr std::array<int, 7> kProducts = {kB05, kB05,      kB20,   kD05,
                                                     kD20, kGasoline, kDiesel};
    const int days = days_in(o_.year, o_.month);
    long invoice = 3000001;
    long move = 7000001;
    for (long made = 0; made < o_.deliveries; ++move) {
      // One truck, one carrier, one to three ladings, one or two deliveries.
      int n_deliveries = rnd_.chance(200) ? 2 : 1;
      int n_ladings = int(rnd_.between(1, 3));
      int day = int(rnd_.between(1, days));
      if (odd(30, 80)) day = int(rnd_.between(-1, 0));        // the month before
      if (odd(20, 60)) day = days + int(rnd_.between(1, 2));  // the month after
      std::string carrier =
          odd(10, 50) ? "NULL" : std::to_string(rnd_.between(kFirstCarrier, kLastVendor));
      movement.row(std::to_string(move) + ", " + carrier);
      std::vector<long> bl_nbrs;
      for (int l = 0; l < n_ladings; ++l) {
        long bl = move * 10 + l + 1;
        bl_nbrs.push_back(bl);
        // Lifted the day before delivery, now and then: across the period's start.
        int lift_day = rnd_.chance(250) ? day - 1 : day;
        std::string terminal = "T38MI" + std::to_string(3001 + rnd_.below(kTerminals));
        std::string supplier = std::to_string(rnd_.between(kFirstVendor, kFirstCarrier - 1));
        lading.row(std::to_string(move) + ", " + std::to_string(bl) + ", " +
                   quoted(iso_day(o_.year, o_.month, lift_day)) + ", " + quoted(terminal) + ", " +
                   supplier);
      }
      for (int d = 0; d < n_deliveries && made < o_.deliveries; ++d, ++made, ++invoice) {
        int product = rnd_.pick(kProducts);
        std::string dest, flag = "'C'";
        if (rnd_.chance(200)) {
          dest = std::to_string(rnd_.between(1, stores_));
          flag = "'I'";
          if (odd(0, 30)) flag = "NULL";
        } else if (odd(20, 80)) {
          dest = std::to_string(kFirstCustomer + customers_ + rnd_.below(50));  // not on file
        } else {
          dest = std::to_string(kFirstCustomer + rnd_.below(customers_));
        }
        // A delivery on no date, in a test month: its ladings still count.
        std::string date = o_.awkward && rnd_.chance(40) ? std::string("NULL")
                                                         : quoted(iso_day(o_.year, o_.month, day));
        delivery.row(std::to_string(invoice) + ", " + date + ", " + dest + ", " + flag + ", " +
                     std::to_string(move));
        long gross = 0;
        for (const Line& l : lines_of(product, n_ladings)) {
          bal.row(std::to_string(move) + ", " + std::to_string(bl_nbrs[size_t(l.lading)]) + ", " +
                  std::to_string(invoice) + ", " + std::to_string(product) + ", " +
                  std::to_string(l.lifted) + ", " + l.dv_vol + ", " + l.bl_vol);
          gross += rnd_.between(500, 9000);
        }
        lines.row(std::to_string(invoice) + ", " + std::to_string(product) + ", " +
                  (odd(2, 30) ? std::string("NULL") : gallons(gross * 100)));
        // A second product on the same ticket, now and then the same one again.
        if (rnd_.chance(50))
          lines.row(std::to_string(invoice) + ", " +
                    std::to_string(odd(0, 400) ? product : int(kGasoline)) + ", " +
                    gallons(rnd_.between(100, 3000) * 100));
        drain(false);
      }
    }
  }

  const MonthOptions& o_;
  const std::function<void(const std::string&)>& out_;
  Random rnd_;
  std::string buf_;
  int customers_ = 0;
  int stores_ = 0;
};

}  // namespace

MonthPeriod period_of(const MonthOptions& o) {
  char beg[16], end[16];
  std::snprintf(beg, sizeof beg, "%02d/01/%04d", o.month, o.year);
  std::snprintf(end, sizeof end, "%02d/%02d/%04d", o.month, days_in(o.year, o.month), o.year);
  MonthPeriod p;
  p.begdate = beg;
  p.enddate = end;
  return p;
}

void write_month(const MonthOptions& o, const std::function<void(const std::string&)>& out) {
  Generator(o, out).run();
}

std::string month_sql(const MonthOptions& o) {
  std::string all;
  write_month(o, [&](const std::string& piece) { all += piece; });
  return all;
}

}  // namespace bench
