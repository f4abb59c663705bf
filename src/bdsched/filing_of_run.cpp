// The filing of a run: the return type asked for or given, the archive
// made ready before the state file is touched, the copy fed the file's
// bytes, and the copy's name and the register's row once the file stands;
// what became of it, said on the screen or in the unattended run's line.
#include "bdsched/filing_of_run.h"

#include <fstream>
#include <memory>

#include "bdsched/bdsched.h"
#include "bdsched/compare_filings.h"
#include "error/check.h"
#include "file/sha256.h"
#include "format/mask.h"
#include "screen/question.h"
#include "screen/screen.h"
#include "site/site.h"
#include "sql/sql.h"

namespace bdsched {

// Never destroyed: a run that stopped on an error leaves its copy's thread
// and files to the clean-ups, which the program's end must not race.
FilingOfRun& mv_filing = *new FilingOfRun;

namespace {

// The screen's lines for the notes, the last just above the message line.
constexpr int kNotesLast = 21;
constexpr size_t kScreenWidth = 80;

std::string records_text(const rt::Integer& n) {
  if (n.is_null()) return "no count of records";
  return std::to_string(n.get()) + (n.get() == 1 ? " record" : " records");
}

// The gallons of the file's purchase records (schedules 1 and 2B) and of
// its sales records (5 and 6F), as the check summed them.
void gallons_of(const StateFileCheck& c, BdFiling& row) {
  long long purchases = 0, sales = 0;
  for (const CodeTotal& t : c.totals) {
    if (t.schedule == "1" || t.schedule == "2B") purchases += t.gallons;
    if (t.schedule == "5" || t.schedule == "6F") sales += t.gallons;
  }
  row.bdf_purchases = purchases;
  row.bdf_sales = sales;
}

// A line of the screen: a path too long for it gives way from its left.
std::string fitted(const std::string& before, const std::string& path, const std::string& after) {
  const size_t room = kScreenWidth - 1;
  if (before.size() + path.size() + after.size() <= room) return before + path + after;
  const size_t keep =
      before.size() + after.size() + 3 < room ? room - before.size() - after.size() - 3 : 0;
  return (before + "..." + path.substr(path.size() - std::min(keep, path.size())) + after)
      .substr(0, room);
}

// The file of the earlier filing that still holds what was filed: its
// archive copy, else the file at its path when that has not changed.
std::string file_of(const BdFiling& f) {
  for (const rt::Char<512>* p : {&f.bdf_archive, &f.bdf_path}) {
    if (p->is_null() || f.bdf_sha256.is_null()) continue;
    std::string hex, why;
    long long size = 0;
    if (rt::sha256_of_file(p->clipped(), hex, size, why) && hex == f.bdf_sha256.clipped())
      return p->clipped();
  }
  return "";
}

}  // namespace

std::string earlier_filing_text(const BdFiling& f) {
  return "A return for " + rt::format(f.bdf_enddate, "mm/yyyy") + " was filed on " +
         local_time(f.bdf_ended, true) + " by " + f.bdf_os_user.clipped() + " (" +
         records_text(f.bdf_records) + ").";
}

const std::optional<BdFiling>& earlier_filing() {
  return mv_filing.earlier();
}

bool ask_return_type() {
  mv_return_type = "O";
  const std::optional<BdFiling>& earlier = earlier_filing();
  if (!earlier) return true;
  switch (rt::ask_yes_no(earlier_filing_text(*earlier) + " Is this an amended return? (y/n)")) {
    case rt::Answer::Yes:
      mv_return_type = "A";
      return true;
    case rt::Answer::No:
      return true;
    case rt::Answer::Interrupted:
      break;
  }
  return false;
}

std::string unattended_return_type(bool amended) {
  mv_return_type = amended ? "A" : "O";
  const std::optional<BdFiling>& earlier = earlier_filing();
  if (amended && !earlier)
    return "filed as an amended return; the register holds no earlier filing of " +
           rt::format(mv_rec_parm.enddate, "mm/yyyy");
  if (!amended && earlier) {
    std::string said = earlier_filing_text(*earlier);
    said[0] = 'a';
    said.pop_back();
    return said + ": this one is filed as an original return (--amended files an amended one)";
  }
  return "";
}

bool filing_before_screen_run() {
  if (!ask_return_type()) return false;
  if (mv_rec_parm.path.is_null()) mv_rec_parm.path = site::rx_shell(kDefaultPathCommand);
  std::string why;
  if (mv_filing.begin(mv_rec_parm.path.clipped(), "screen", why)) return true;
  // A long folder gives way, from its left, to the reason.
  std::string said = "Nothing was written: " + why;
  const std::string folder = archive_folder();
  if (size_t at = said.find(folder); !folder.empty() && at != std::string::npos)
    said = fitted(said.substr(0, at), folder, said.substr(at + folder.size()));
  rt::error(said);
  rt::message("Press a key to end the run");
  rt::read_key();
  rt::message("");
  return false;
}

const std::optional<BdFiling>& FilingOfRun::earlier() {
  if (!looked_up_) {
    earlier_ = last_written_filing(mv_rec_parm.enddate);
    looked_up_ = true;
  }
  return earlier_;
}

void FilingOfRun::reset() {
  forget_cleanup();
  thread_.reset();
  copy_.abandon();
  begun_ = ended_ = looked_up_ = false;
  earlier_.reset();
  rt::set_null(row_);
  replaced_copy_.clear();
  archive_copy_.clear();
  archive_fault_.clear();
  recorded_ = {};
}

void FilingOfRun::forget_cleanup() {
  if (cleanup_) rt::remove_cleanup(cleanup_);
  cleanup_ = 0;
}

bool FilingOfRun::begin(const std::string& path, const char* how, std::string& why) {
  const RecParm& p = mv_rec_parm;
  row_.bdf_begdate = p.begdate;
  row_.bdf_enddate = p.enddate;
  row_.bdf_prod1 = p.prod1;
  row_.bdf_prod2 = p.prod2;
  row_.bdf_prod3 = p.prod3;
  row_.bdf_prod4 = p.prod4;
  row_.bdf_type = mv_return_type;
  row_.bdf_path = site::full_path(path);
  if (std::string u = rt::database_user(); !u.empty()) row_.bdf_db_user = u;
  row_.bdf_os_user = site::os_user();
  row_.bdf_started = database_clock();
  row_.bdf_how = how;

  const std::string folder = archive_folder();
  if (!prepare_archive(folder, why)) return false;
  Replaced r = archive_replaced_file(path, folder, p.enddate);
  if (!r.ok) {
    why = r.why;
    return false;
  }
  replaced_copy_ = r.kept;
  std::string reason;
  if (!copy_.open(folder, reason)) {
    why = "cannot write into the archive folder " + folder + ": " + reason;
    return false;
  }
  // A run that stops on an error from here on got as far as its state file:
  // the register says it failed (when the database still takes a row).
  cleanup_ = rt::add_cleanup([this] {
    cleanup_ = 0;
    rt::abandon_transaction();
    end_without_file("failed");
  });
  begun_ = true;
  return true;
}

rt::Report::Tap FilingOfRun::tap() {
  if (!begun_ || ended_) return [](std::string_view) {};
  thread_ = std::make_unique<rt::TapThread>([this](const rt::TapThread::Blocks& next) {
    for (std::string_view b = next(); !b.empty(); b = next()) copy_.write(b);
  });
  return thread_->tap();
}

void FilingOfRun::written(const StateFileCheck& check) {
  if (!begun_ || ended_) return;
  forget_cleanup();
  ended_ = true;
  if (thread_) thread_->end();
  thread_.reset();
  std::string why;
  row_.bdf_sha256 = copy_.sha256();
  row_.bdf_size = copy_.size();
  if (copy_.keep(mv_rec_parm.enddate, mv_return_type == "A" ? 'A' : 'O', archive_copy_, why))
    row_.bdf_archive = archive_copy_;
  else
    archive_fault_ = why;
  row_.bdf_records = check.records;
  row_.bdf_errors = check.errors;
  row_.bdf_exceptions = check.exceptions;
  gallons_of(check, row_);
  row_.bdf_outcome = "written";
  recorded_ = record_filing(row_);
}

void FilingOfRun::stopped() {
  if (!begun_ || ended_) return;
  forget_cleanup();
  end_without_file("stopped");
}

void FilingOfRun::end_without_file(const char* outcome) {
  ended_ = true;
  thread_.reset();  // stops it
  copy_.abandon();
  row_.bdf_outcome = outcome;
  recorded_ = record_filing(row_);
}

std::vector<FilingNote> filing_notes() {
  std::vector<FilingNote> notes;
  const FilingOfRun& f = mv_filing;
  if (!f.begun() || !f.ended()) return notes;
  const std::string written = f.row().bdf_outcome.clipped() == "written"
                                  ? "The state file is written, but "
                                  : "The run ended, but ";
  if (f.recorded().outcome == Recorded::NoRegister)
    notes.push_back({FilingNote::Problem,
                     written + "not recorded: the database has no register of filings (run "
                               "dbinit --upgrade to keep one)"});
  else if (f.recorded().outcome == Recorded::Refused)
    notes.push_back({FilingNote::Problem,
                     written + "NOT recorded in the register of filings: " + f.recorded().why});
  if (!f.archive_fault().empty())
    notes.push_back(
        {FilingNote::Problem, written + "no archive copy could be kept: " + f.archive_fault()});
  if (!f.archive_copy().empty())
    notes.push_back(
        {FilingNote::Copy, std::string(mv_return_type == "A" ? "An amended" : "An original") +
                               " return; its copy is kept as " + f.archive_copy()});
  if (!f.replaced_copy().empty())
    notes.push_back({FilingNote::Replaced,
                     "The file it replaced was on no register row: kept as " + f.replaced_copy()});
  return notes;
}

void show_filing_notes() {
  std::vector<FilingNote> notes = filing_notes();
  // As many as the lines above the message line hold, problems first.
  const size_t shown = std::min<size_t>(notes.size(), 2);
  bool problem = false;
  for (size_t i = 0; i < shown; ++i) {
    const FilingNote& n = notes[i];
    const size_t kept = n.text.rfind(" as /");
    const std::string line = kept != std::string::npos
                                 ? fitted(n.text.substr(0, kept + 4), n.text.substr(kept + 4), "")
                                 : n.text.substr(0, kScreenWidth - 1);
    rt::display_at(line, kNotesLast - int(shown) + 1 + int(i), 1,
                   n.problem() ? rt::Attr::Reverse : rt::Attr::Normal);
    problem |= n.problem();
  }
  if (problem) rt::beep();
}

ComparisonReport comparison_with_earlier_filing(const std::string& state_path) {
  ComparisonReport r;
  const std::optional<BdFiling>& earlier = earlier_filing();
  if (mv_return_type != "A" || !earlier) return r;
  const std::string old_file = file_of(*earlier);
  const std::string filed_on = "the filing of " + local_time(earlier->bdf_ended, true);
  if (old_file.empty()) {
    r.said = "No file of " + filed_on + " is left to compare with";
    return r;
  }
  // The new file as filed: its archive copy, which no later run replaces.
  const std::string new_file =
      mv_filing.archive_copy().empty() ? state_path : mv_filing.archive_copy();
  r.file = site::get_mktemp().clipped();
  std::ofstream out(r.file, std::ios::binary | std::ios::trunc);
  Comparison c = compare_filings(old_file, new_file, out);
  out.flush();
  if (!c.readable) {
    r.said = "Cannot compare with " + filed_on + ": " + c.why;
  } else {
    r.said = "Against " + filed_on + ": " + std::to_string(c.added) + " added, " +
             std::to_string(c.removed) + " removed, " + std::to_string(c.changed) + " changed";
  }
  if (!out) r.said = "Cannot write the comparison to " + r.file;
  return r;
}

}  // namespace bdsched
