// An unattended run of bdsched: the parameters from the command line instead
// of the parameter screen, the same run without a terminal, the printed
// schedule kept in a file (as text, or as PDF for a name ending in .pdf) or
// not at all, and one line on standard output saying what was written.
//
//   bdsched --from 01/01/2026 --to 01/31/2026 --products B05,B20,D05,D20
//           --state /home/clerk/blender --schedule /home/clerk/jan.pdf
//
// The values follow the parameter screen's rules: dates as a date field takes
// them, product codes upshifted (at most ten characters, as the field holds;
// a code left out is empty), an empty --state meaning $HOME/blender.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "bdsched/bdsched.h"
#include "cmdline/command_line.h"

namespace bdsched {

class Unattended {
 public:
  // The takers of the command line's options: each keeps its value as the
  // screen would, and gives back "" or what is wrong with it.
  std::string take_from(std::string_view text) { return take_date("--from", text, parm_.begdate); }
  std::string take_to(std::string_view text) { return take_date("--to", text, parm_.enddate); }
  std::string take_products(std::string_view text);
  std::string take_state(std::string_view text);
  std::string take_schedule(std::string_view text);
  // --amended: the run files an amended return ("A" in field 3).
  void file_amended() { amended_ = true; }

  // The parameters as taken so far, as the screen leaves mv_rec_parm.
  const RecParm& parameters() const { return parm_; }

  // After the run, the check of the state file it wrote (against the
  // schedule's totals) is printed after the run's line; the run then exits
  // with status 1 when the file has errors.
  void check_what_it_writes() { check_ = true; }

  // Whether the command line asks for an unattended run at all.
  bool asked() const { return given_ != 0; }

  // Runs it and gives back the exit status: 0 when both files are written,
  // kExitUsage when an option the run needs is missing, 1 when a file cannot
  // be written (one line on standard error; the files keep what they held).
  // A database error stops the program through the standard error check.
  int run(const rt::CommandLine& cl);

 private:
  std::string take_date(const char* option, std::string_view text, rt::Date& into);

  enum : unsigned { kFrom = 1, kTo = 2, kProducts = 4, kState = 8 };
  unsigned given_ = 0;
  RecParm parm_;  // as the screen leaves mv_rec_parm
  std::optional<std::string> schedule_;
  bool check_ = false;
  bool amended_ = false;
};

}  // namespace bdsched
