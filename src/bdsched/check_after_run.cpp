// The check of the state file of a run: made on a thread of its own as the
// run writes the file, its line on the message line over the Output menu,
// and its report a second report of that menu, under the option "Check".
#include <cerrno>
#include <cstring>
#include <fstream>

#include "bdsched/bdsched.h"
#include "bdsched/filing_of_run.h"
#include "bdsched/state_file_check.h"
#include "screen/screen.h"
#include "site/site.h"

namespace bdsched {
namespace {

constexpr size_t kScreenWidth = 80;

// The check's line as the message line can hold it: a path too long for
// the line gives way, from its left, to the counts.
std::string message_of(const StateFileCheck& c) {
  std::string line = check_line(c);
  if (line.size() <= kScreenWidth) return line;
  StateFileCheck shorter = c;
  const size_t cut = line.size() - kScreenWidth + 3;
  shorter.path = cut < c.path.size() ? "..." + c.path.substr(cut) : "...";
  return check_line(shorter).substr(0, kScreenWidth);
}

}  // namespace

CheckOfRun::CheckOfRun(const std::string& path)
    : checker_(path), thread_([this](const rt::TapThread::Blocks& next) {
        StateRecords records(next);
        while (const StateRecord* r = records.next()) checker_.record(*r);
      }) {}

void CheckOfRun::finish(const ScheduleTotals& schedule) {
  thread_.end();
  mv_state_check.checked = true;
  mv_state_check.check = checker_.finish(schedule);
}

void output_reports(const rt::Char<20>& file, const rt::Integer& rows, const std::string& text) {
  if (!mv_state_check.checked) {
    site::output_report(file, rows, text);
    return;
  }
  const StateFileCheck& c = mv_state_check.check;
  const std::string said = message_of(c);
  const std::string report = site::get_mktemp().clipped();
  std::vector<site::OtherReport> others;
  {
    std::ofstream out(report, std::ios::binary | std::ios::trunc);
    write_check_report(c, out);
    out.flush();
    if (out)
      others.push_back({.option = "Check",
                        .help = "View, print or save the check of the state file",
                        .file = report,
                        .said = said});
    else
      rt::error("Cannot write the check of the state file to " + report + ": " +
                std::strerror(errno));
  }
  // What became of the filing stands above the message line; an amended
  // return is set beside the earlier filing of its period.
  show_filing_notes();
  const ComparisonReport differences = comparison_with_earlier_filing(mv_rec_parm.path.clipped());
  if (!differences.file.empty())
    others.push_back({.option = "Differences",
                      .help = "View, print or save the differences from the earlier filing",
                      .file = differences.file,
                      .said = differences.said});
  else if (!differences.said.empty())
    rt::note(differences.said);
  site::output_menu("Output", file.clipped(), said, others);
  site::drop_mktemp(rt::Char<20>(report));
  if (!differences.file.empty()) site::drop_mktemp(rt::Char<20>(differences.file));
  site::drop_mktemp(file);
}

}  // namespace bdsched
