// The filing of a run: what a run of the schedule does besides its two
// reports so that the return it writes is kept and recorded.
//
// Before the run, the return type: a period the register holds a written
// filing of asks the clerk whether this one is amended (on the screen), or
// takes --amended (unattended). Then, before the state file is touched, the
// archive folder is made ready, the file the run is about to replace is
// archived when the register does not know it, and the archive copy of the
// new file is opened; a folder that cannot be used stops the run there.
// While the state file is written its bytes pass into the archive copy and
// its digest (tap). Once the file stands and is checked, the copy takes its
// name in the archive and the register gets the run's row, in a transaction
// of its own; a row that cannot be written leaves the file standing and is
// said. A run that stops on an error after the start records "failed", one
// stopped by the clerk "stopped".
//
//   if (!ask_return_type()) return;                  // the clerk cancelled
//   if (!mv_filing.begin(path, "screen", why)) ...;  // nothing touched
//   ascii.add_tap(mv_filing.tap());
//   ... the run ...
//   mv_filing.written(mv_state_check.check);
//   show_filing_notes();                             // or the unattended remarks
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bdsched/filing_archive.h"
#include "bdsched/filing_register.h"
#include "bdsched/state_file_check.h"
#include "report/tap_thread.h"

namespace bdsched {

// The newest written filing of the run's period (mv_rec_parm.enddate's
// month), looked up once per run.
const std::optional<BdFiling>& earlier_filing();

// "A return for 11/2026 was filed on 12/02/2026 by clerk (17 records)."
std::string earlier_filing_text(const BdFiling& f);

// On the screen: when the period is filed already, asks whether this is an
// amended return and sets mv_return_type from the answer. False when the
// clerk cancels the question (the interrupt key): nothing is to be run.
bool ask_return_type();

// Unattended: mv_return_type "A" when `amended`, else "O"; gives back the
// remark the run's line ends in, "" when there is none to make.
std::string unattended_return_type(bool amended);

// The run at the terminal, once the parameters are accepted: the question
// of the return type, the default path filled in, and the filing begun.
// False when nothing is to be run: the clerk cancelled the question, or the
// archive cannot be used (said on the screen, after which a key ends it).
bool filing_before_screen_run();

class FilingOfRun {
 public:
  FilingOfRun() = default;
  FilingOfRun(const FilingOfRun&) = delete;
  FilingOfRun& operator=(const FilingOfRun&) = delete;

  // Before the run touches the state file at `path`: the archive made
  // ready, the file there archived when the register does not know it, the
  // copy opened. `how` is "screen" or "unattended". False, with one line in
  // `why`, when the run must not go on: nothing is then touched.
  [[nodiscard]] bool begin(const std::string& path, const char* how, std::string& why);
  bool begun() const { return begun_; }

  // Takes the state file's bytes as they are written (a tap of the report),
  // on a thread of its own: the copy and its digest are made beside the
  // run. Nothing before begin().
  rt::Report::Tap tap();

  // The state file stands at its path, checked (`check`): the copy takes its
  // name in the archive and the register gets the row "written".
  void written(const StateFileCheck& check);
  // The run ended without writing its state file: the clerk stopped it. The
  // copy is dropped, the register gets the row "stopped".
  void stopped();

  // What it came to, for the run's messages.
  const std::string& replaced_copy() const { return replaced_copy_; }  // "" when none
  const std::string& archive_copy() const { return archive_copy_; }    // "" when none kept
  const std::string& archive_fault() const { return archive_fault_; }  // why none was kept
  const Recorded& recorded() const { return recorded_; }
  const BdFiling& row() const { return row_; }
  bool ended() const { return ended_; }

  // The newest written filing of the period, looked up the first time it
  // is asked for in a run (before the run's own row is written).
  const std::optional<BdFiling>& earlier();

  // Forgets the last run (and the clean-up it left for an error stop).
  void reset();

 private:
  void end_without_file(const char* outcome);
  void forget_cleanup();

  bool begun_ = false;
  bool ended_ = false;
  BdFiling row_;
  ArchiveCopy copy_;
  std::unique_ptr<rt::TapThread> thread_;  // feeds copy_ while the state file is written
  std::string replaced_copy_, archive_copy_, archive_fault_;
  Recorded recorded_;
  int cleanup_ = 0;
  bool looked_up_ = false;
  std::optional<BdFiling> earlier_;
};

// The filing of the run under way; init_module() resets it.
extern FilingOfRun& mv_filing;

// The lines that say what became of the run's filing: where its copy is
// kept, where the file it replaced went, and anything that went wrong
// (first). Empty when the run made no filing.
struct FilingNote {
  enum Kind {
    Problem,   // the file stands, but was not recorded or not kept
    Copy,      // where the run's copy is kept
    Replaced,  // where the file it replaced went
  } kind = Copy;
  std::string text;
  bool problem() const { return kind == Problem; }
};
std::vector<FilingNote> filing_notes();

// On the screen, above the message line, for as long as the Output menu
// stands: the notes, a problem in reverse video with a beep.
void show_filing_notes();

// The register row could not be written, or the copy kept: the state file
// stands, and an unattended run ends with this exit status.
constexpr int kExitNotRecorded = 3;

// After an amended run, the comparison of the earlier filing's file (its
// archive copy, else its path while it still holds what was filed) with the
// new state file, written into a new temporary file of get_mktemp(): the
// Output menu's further report. Its file is "" when there is no earlier
// file left to compare.
struct ComparisonReport {
  std::string file;  // the report, a temporary file to drop once shown
  std::string said;  // its line on the message line
};
ComparisonReport comparison_with_earlier_filing(const std::string& state_path);

}  // namespace bdsched
