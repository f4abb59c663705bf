// Fuzz target: the state file check.
//
// Input: the bytes of a state file. The check must take any bytes without a
// fault and read every line as a record; its counts must agree with its
// findings; the records it sums must be exactly the lines of 35 fields no
// longer than a record can be, as counted here on their own; and a clean
// record appended to the bytes adds one record and no finding of its own,
// but for a period end date or a return type other than the first record's,
// or a repeat of a document the bytes already hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bdsched/state_file_check.h"
#include "bdsched/state_records.h"
#include "fuzz_target.h"

namespace {

constexpr std::string_view kClean =
    "MI*A*O*BL*11302026*1*160**382719034*BLN-004417*Lakeshore Fuel Co*382719034*"
    "Wolverine Tank Lines Inc*381234567*410001*11032026*J_***Holland*MI*******Holland*MI****"
    "5600**20270105000000\n";

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bdsched::ScheduleTotals schedule{rt::Decimal<13, 2>(5600), rt::Decimal<13, 2>(0)};
  const bdsched::StateFileCheck c =
      bdsched::check_state_text(text, "fuzz", size % 2 ? std::optional(schedule) : std::nullopt);

  // Lines, and the lines of 35 fields (a CR before the LF aside), counted here.
  long lines = 0, complete = 0;
  for (size_t from = 0; from < text.size();) {
    size_t lf = text.find('\n', from);
    std::string_view line = text.substr(from, lf == std::string_view::npos ? lf : lf - from);
    ++lines;
    long stars = 0;
    for (char ch : line) stars += ch == '*';
    complete += stars == 34 && line.size() <= bdsched::kLongestRecord;
    from = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  require(c.records == lines);
  require(c.errors + c.exceptions == long(c.findings.size()));
  long errors = 0, summed = 0;
  for (const bdsched::Finding& f : c.findings.all()) {
    require(f.field >= 0 && f.field <= 35);
    require(f.line >= 0 && f.line <= std::max(lines, 1L));
    errors += f.severity == bdsched::Severity::Error;
  }
  require(errors == c.errors);
  for (const bdsched::CodeTotal& t : c.totals) summed += t.records;
  require(summed == complete);
  require(!bdsched::check_report(c).empty());

  // The same bytes and one clean record: the findings of the bytes stay
  // theirs, the clean record adds none (unless it repeats one of theirs, or
  // their period or return type differs from its own).
  if (text.empty() || text.back() == '\n') {
    const bdsched::StateFileCheck more =
        bdsched::check_state_text(std::string(text) + std::string(kClean), "fuzz");
    require(more.records == lines + 1);
    for (const bdsched::Finding& f : more.findings.all())
      if (f.line == lines + 1) require(f.field == 3 || f.field == 5 || f.field == 15);
  }
  return 0;
}
