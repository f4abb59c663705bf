// An unattended run: the command line's values checked as the parameter
// screen checks what is typed, the files' places checked before the run, the
// run itself (report_run, without the screen), and the line that says what
// it wrote.
#include "bdsched/unattended.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "bdsched/filing_of_run.h"
#include "bdsched/state_file_check.h"
#include "error/errorlog.h"
#include "error/signals.h"
#include "file/replacement.h"
#include "report/tap_thread.h"
#include "site/site.h"
#include "sql/sql.h"

namespace bdsched {
namespace {

// The width of the screen's date fields and product code fields.
constexpr size_t kDateWidth = 10;
constexpr size_t kCodeWidth = 10;

std::string upshifted(std::string_view text) {
  std::string s(text);
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Whether a complete file could be put at `path`: its replacement can be
// made beside it (and is dropped again at once). A path that is no regular
// file (a device, a named pipe) is written in place, and opened only for
// the writing: a pipe's reader would take a trial opening's close for the
// end of what it reads.
bool can_write(const std::string& path, std::string& why) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    if (::access(path.c_str(), W_OK) == 0) return true;
    why = std::strerror(errno);
    return false;
  }
  rt::ReplacementFile probe;
  return probe.open(path, why);
}

// Whether two paths name one file: the same full path, or the same file
// on disk (a link, another way there).
bool same_file(const std::string& a, const std::string& b) {
  if (site::full_path(a) == site::full_path(b)) return true;
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec);
}

int failed(const std::string& what) {
  std::cerr << "bdsched: " << what << std::endl;
  return 1;
}

}  // namespace

std::string Unattended::take_date(const char* option, std::string_view text, rt::Date& into) {
  given_ |= std::string_view(option) == "--from" ? kFrom : kTo;
  if (text.size() > kDateWidth || into.assign_text(text) != 0)
    return std::string(option) + " \"" + std::string(text) +
           "\" is no date: give it as mm/dd/yyyy, e.g. 01/31/2026";
  return "";
}

std::string Unattended::take_products(std::string_view text) {
  given_ |= kProducts;
  rt::Char<10>* codes[] = {&parm_.prod1, &parm_.prod2, &parm_.prod3, &parm_.prod4};
  size_t n = 0;
  for (size_t from = 0;; ++n) {
    size_t comma = text.find(',', from);
    std::string_view code =
        text.substr(from, comma == std::string_view::npos ? comma : comma - from);
    if (n == 4) return "--products takes at most four codes (B05,B20,D05,D20)";
    if (code.size() > kCodeWidth)
      return "--products: \"" + std::string(code) + "\" is longer than a product code (" +
             std::to_string(kCodeWidth) + " characters)";
    if (code.find_first_not_of(' ') == std::string_view::npos)
      codes[n]->set_null();  // left out, as a field left empty
    else
      *codes[n] = upshifted(code);
    if (comma == std::string_view::npos) break;
    from = comma + 1;
  }
  return "";
}

std::string Unattended::take_state(std::string_view text) {
  given_ |= kState;
  if (text.size() > size_t(rt::Char<50>::length))
    return "--state: the path is longer than the " + std::to_string(rt::Char<50>::length) +
           " characters a state file's path may have";
  if (text.find_first_not_of(' ') == std::string_view::npos)
    parm_.path.set_null();  // the default, $HOME/blender
  else
    parm_.path = std::string(text);
  return "";
}

std::string Unattended::take_schedule(std::string_view text) {
  if (text.empty()) return "--schedule needs a file name";
  schedule_ = std::string(text);
  return "";
}

int Unattended::run(const rt::CommandLine& cl) {
  for (auto [flag, name] : {std::pair{kFrom, "--from"}, std::pair{kTo, "--to"},
                            std::pair{kProducts, "--products"}, std::pair{kState, "--state"}})
    if (!(given_ & flag))
      return rt::usage_error(cl, std::string(name) +
                                     " is missing: an unattended run needs --from, --to, "
                                     "--products and --state");

  // No terminal's handlers here: a run ended by a signal removes its
  // temporary files and says so in its log all the same.
  rt::end_on_signals_removing_files();
  // The log first, so that it keeps a failure to connect.
  rt::status = rt::startlog(site::startlog_filename().clipped());
  rt::error_check();
  rt::connect("dunmaris");
  init_module();
  mv_rec_parm = parm_;
  auto give_up = [&](const std::string& what) {
    site::removelog(site::startlog_filename());
    return failed(what);
  };

  // The run would cut a longer default to the 50 characters of the path
  // and file under a name nobody asked for.
  if (mv_rec_parm.path.is_null()) {
    if (!home_is_set()) return give_up(std::string(kNoHome) + ": give --state PATH");
    std::string home_default = site::rx_shell(kDefaultPathCommand).clipped();
    if (home_default.size() > size_t(rt::Char<50>::length))
      return give_up("the default state file " + home_default + " is longer than " +
                     std::to_string(rt::Char<50>::length) + " characters; give --state");
    mv_rec_parm.path = home_default;
  }
  const std::string state = mv_rec_parm.path.clipped();
  // The schedule written over the state file would lose the filing.
  if (schedule_ && same_file(state, *schedule_)) {
    site::removelog(site::startlog_filename());
    return rt::usage_error(cl, "--schedule " + *schedule_ + " names the state file");
  }
  std::string why;
  if (!can_write(state, why))
    return give_up("cannot write the state file " + site::full_path(state) + ": " + why);
  if (schedule_ && !can_write(*schedule_, why))
    return give_up("cannot write the schedule " + site::full_path(*schedule_) + ": " + why);

  // The schedule goes to --schedule, or nowhere, instead of the output menu,
  // written once where it ends up: the text into its file, the PDF drawn
  // page by page from the lines as they are printed, on a thread of its
  // own beside the run.
  RunOutputs outputs;
  outputs.schedule_file = std::nullopt;
  std::optional<site::ReportPdf> pdf;
  std::optional<rt::TapThread> drawing;
  if (schedule_ && site::is_pdf_path(*schedule_)) {
    pdf.emplace(*schedule_);
    if (!pdf->begin(why))
      return give_up("cannot write the schedule " + site::full_path(*schedule_) + ": " + why);
    drawing.emplace([&pdf](const rt::TapThread::Blocks& next) {
      for (std::string_view b = next(); !b.empty(); b = next())
        if (!pdf->take(b)) return;  // the run goes on; finish() says why
    });
    outputs.schedule_taps.push_back(drawing->tap());
  } else if (schedule_) {
    outputs.schedule_file = *schedule_;
  }
  // The return type, and the archive made ready before the state file is
  // touched.
  const std::string remark = unattended_return_type(amended_);
  if (!mv_filing.begin(state, "unattended", why)) return give_up(why);
  // A signal that ends the run says so on standard error, and what became
  // of the files.
  const std::string kept_as_it_was =
      schedule_ ? ", and so is the schedule " + site::full_path(*schedule_) : "";
  rt::say_at_signal("bdsched: stopped by ", ": the state file " + site::full_path(state) +
                                                " is as it was" + kept_as_it_was);
  outputs.state_written = [&] {
    rt::say_at_signal(
        "bdsched: stopped by ",
        ": the state file " + site::full_path(state) + " is written" +
            (pdf ? "; the schedule " + site::full_path(*schedule_) + " is as it was" : ""));
  };
  rt::Integer rows = report_run(false, outputs);
  // From here on the run's own line says what became of the files.
  rt::say_at_signal("", "");
  bool kept = true;
  if (pdf) {
    drawing->end();
    kept = pdf->finish(why);
  }
  site::removelog(site::startlog_filename());
  if (!kept)
    return failed("the state file " + site::full_path(state) + " is written, but the schedule " +
                  site::full_path(*schedule_) + " could not be: " + why);

  const long records = mv_state_check.written;
  std::string line = "state file " + site::full_path(state);
  line += " (" + std::to_string(records) + (records == 1 ? " record" : " records");
  if (!mv_filing.archive_copy().empty()) line += ", kept as " + mv_filing.archive_copy();
  line += ")";
  line += schedule_ ? ", schedule " + site::full_path(*schedule_) : ", schedule not kept";
  if (rows == 0) line += std::string("; ") + kZeroActivity;
  // Written, but not recorded or not kept: said, with a status of its own.
  int status = 0;
  for (FilingNote n : filing_notes()) {
    if (n.kind == FilingNote::Replaced) {
      n.text[0] = char(std::tolower(static_cast<unsigned char>(n.text[0])));
      line += "; " + n.text;
    }
    if (!n.problem()) continue;
    std::cerr << "bdsched: " << n.text << std::endl;
    status = kExitNotRecorded;
  }
  if (!remark.empty()) line += "; " + remark;
  std::cout << line << std::endl;
  if (!check_) return status;
  write_check_report(mv_state_check.check, std::cout);
  std::cout.flush();
  return mv_state_check.check.errors == 0 ? status : 1;
}

}  // namespace bdsched
