// The register of filings as a table: a line for each row, newest first,
// its columns as wide as their widest value, the file at each path looked
// at once (its size first, its SHA-256 only when the size is the filed one).
#include "bdsched/filings_list.h"

#include <sys/stat.h>

#include <iostream>
#include <map>
#include <vector>

#include "bdsched/filing_register.h"
#include "bdsched/state_file_check.h"
#include "error/check.h"
#include "file/sha256.h"
#include "format/mask.h"
#include "sql/sql.h"
#include "value/calendar.h"

namespace bdsched {
namespace {

// Whether the file at `path` is still the one the row filed.
std::string file_now(const BdFiling& f, std::map<std::string, std::string>& digests) {
  const std::string outcome = f.bdf_outcome.clipped();
  // Only a written run has a file to look for; for a stopped or failed one the outcome itself
  // fills the cell.
  if (outcome != "written") return outcome;
  if (f.bdf_path.is_null() || f.bdf_sha256.is_null()) return "";
  const std::string path = f.bdf_path.clipped();
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return "missing";
  // A NULL size skips this test and leaves the digest to decide.
  if (!f.bdf_size.is_null() && std::to_string(st.st_size) != f.bdf_size.to_text())
    return "changed since";
  // The map outlives the row, so a path filed several times is hashed once. An original and an
  // amended return of equal size at one path share the digest: the row whose digest matches reads
  // "as filed", the other "changed since". A failed read is stored as "", which keeps later rows
  // from trying again.
  auto at = digests.find(path);
  if (at == digests.end()) {
    std::string hex, why;
    long long size = 0;
    if (!rt::sha256_of_file(path, hex, size, why)) hex = "";
    at = digests.emplace(path, hex).first;
  }
  if (at->second.empty()) return "cannot be read";
  return at->second == f.bdf_sha256.clipped() ? "as filed" : "changed since";
}

std::string date_text(const rt::Date& d) {
  return d.is_null() ? "(none)" : rt::format(d, "mm/dd/yyyy");
}

// Trailing blanks would count in the column's width and push the figure away from its right edge.
std::string number_text(const rt::Value& v) {
  return v.is_null() ? "" : rt::rtrim_blanks(v.to_text());
}

std::string gallons_of(const rt::Value& v) {
  return v.is_null() ? "" : gallons_text(std::stoll(v.to_text()));
}

}  // namespace

// Gives back "" and sets month to the first day of that month, or gives back the message to show
// and leaves month as it was.
std::string take_period(std::string_view text, rt::Date& month) {
  const std::string wrong =
      "--period \"" + std::string(text) + "\" is no month: give it as MM/YYYY, e.g. 11/2026";
  const size_t slash = text.find('/');
  // One or two characters before the slash, exactly four after: "1/2026" and "11/2026" pass,
  // "/2026" and "11/26" do not. "1/2/26" passes here too, and is refused by the digit loop at its
  // second slash. The lengths also keep m and y far from overflow.
  if (slash == std::string_view::npos || slash == 0 || slash > 2 || text.size() - slash - 1 != 4)
    return wrong;
  int m = 0, y = 0;
  for (char c : text.substr(0, slash)) {
    if (c < '0' || c > '9') return wrong;
    m = m * 10 + (c - '0');
  }
  for (char c : text.substr(slash + 1)) {
    if (c < '0' || c > '9') return wrong;
    y = y * 10 + (c - '0');
  }
  // Digits alone let a month such as 13 through; the calendar turns it down.
  auto first = rt::CalendarDate::from_ymd(y, m, 1);
  if (!first) return wrong;
  month = rt::Date(*first);
  return "";
}

// Needs an open connection. False means that there is no register; a register without rows still
// gives its headings and true.
bool write_filings(const std::optional<rt::Date>& month, std::ostream& out, std::ostream& err) {
  if (!register_kept()) {
    err << "bdsched: database dunmaris at " << rt::connection_description()
        << " has no register of filings (table bd_filing): run dbinit --upgrade to add it"
        << std::endl;
    return false;
  }
  const std::vector<std::string> heads = {"When",    "Who",    "Period",     "Type",
                                          "Records", "Errors", "Exceptions", "Purchases",
                                          "Sales",   "File",   "State file", "Archive copy"};
  // Which columns are figures, set to the right.
  const std::vector<bool> right = {false, false, false, false, true,  true,
                                   true,  true,  true,  false, false, false};
  // All rows are gathered before the first is printed, since the widths depend on every cell.
  std::vector<std::vector<std::string>> rows;
  std::map<std::string, std::string> digests;
  for (const BdFiling& f : filings(month)) {
    std::string who = f.bdf_os_user.clipped();
    const std::string db_user = f.bdf_db_user.is_null() ? "" : f.bdf_db_user.clipped();
    if (!db_user.empty() && db_user != who) who += " (" + db_user + ")";
    const std::string type = f.bdf_type.clipped();
    rows.push_back(
        {local_time(f.bdf_ended), who, date_text(f.bdf_begdate) + "-" + date_text(f.bdf_enddate),
         type == "A"   ? "amended"
         : type == "O" ? "original"
                       : type,
         number_text(f.bdf_records), number_text(f.bdf_errors), number_text(f.bdf_exceptions),
         gallons_of(f.bdf_purchases), gallons_of(f.bdf_sales), file_now(f, digests),
         f.bdf_path.is_null() ? "" : f.bdf_path.clipped(),
         f.bdf_archive.is_null() ? "(none)" : f.bdf_archive.clipped()});
  }
  std::vector<size_t> width(heads.size());
  for (size_t i = 0; i < heads.size(); ++i) {
    width[i] = heads[i].size();
    for (const auto& r : rows) width[i] = std::max(width[i], r[i].size());
  }
  auto line = [&](const std::vector<std::string>& cells) {
    std::string l;
    for (size_t i = 0; i < cells.size(); ++i) {
      // The width is at least that of any cell in its column, so the subtraction cannot wrap below
      // zero. "17" under "Records" gets 7 - 2 = 5 blanks, set before it.
      const std::string pad(width[i] - cells[i].size(), ' ');
      if (i > 0) l += "  ";
      // The last column goes unpadded, so that lines do not end in blanks.
      l += right[i] ? pad + cells[i] : cells[i] + (i + 1 < cells.size() ? pad : "");
    }
    out << l << "\n";
  };
  out << "Filings of database dunmaris";
  if (month) out << " for " << rt::format(*month, "mm/yyyy");
  out << ", newest first\n";
  line(heads);
  for (const auto& r : rows) line(r);
  if (rows.empty()) out << "(no filing on the register)\n";
  return true;
}

int filings_command(const std::optional<rt::Date>& month) {
  rt::connect("dunmaris");
  const bool ok = write_filings(month, std::cout, std::cerr);
  std::cout.flush();
  rt::disconnect();
  // A missing register becomes exit status 1.
  return ok ? 0 : 1;
}

}  // namespace bdsched
