// The "Output" menu over a finished report: view it in a pager that scrolls
// down and across its wide landscape lines, print it through the site's print
// command (setting PRINT_COMMAND, default "lp"; PRINT_FORMAT "text" or
// "pdf"), or save a copy, as text or PDF, under a path the user types.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "screen/form.h"
#include "screen/input.h"
#include "screen/menu.h"
#include "screen/question.h"
#include "screen/screen.h"
#include "site/printed.h"
#include "site/shell.h"
#include "site/site.h"

namespace site {
namespace {

const rt::FormDef kSaveForm{
    .picture = " Save the report as [f0                                                ]\n",
    .fields = {{.name = "path",
                .tag = "f0",
                .type = rt::formonly(),
                .comment = "Type the path of the copy, then press Return (CTRL-C: cancel)"}},
};

// Where the printer command that starts at `s[i]` (an escape) ends: a
// two-character command (escape, then "0" to "~"), or a parameterized one
// (escape, a character from "!" to "/", a group letter, then values each
// ended by a lower-case letter, the last by an upper-case one), as in
// "\x1b&l1O", landscape.
size_t printer_command_end(const std::string& s, size_t i) {
  auto in = [](char c, int lo, int hi) { return c >= lo && c <= hi; };
  size_t j = i + 1;
  if (j >= s.size()) return j;
  if (in(s[j], 0x30, 0x7E)) return j + 1;
  if (!in(s[j], 0x21, 0x2F)) return j;
  ++j;
  if (j < s.size() && in(s[j], 0x60, 0x7E)) ++j;
  while (j < s.size()) {
    while (j < s.size() && (in(s[j], '0', '9') || s[j] == '+' || s[j] == '-' || s[j] == '.')) ++j;
    if (j >= s.size()) break;
    char c = s[j++];
    if (!in(c, 0x60, 0x7E)) break;  // upper case ends the command
  }
  return j;
}

}  // namespace

namespace detail {

std::string as_printed(const std::string& line) {
  std::string out;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == '\x1b') {
      i = printer_command_end(line, i);
      continue;
    }
    out += (unsigned char)line[i] < 32 ? '.' : line[i];
    ++i;
  }
  return out;
}

}  // namespace detail

namespace {

// A long piece of the menu's work (a copy, a PDF, the opening of a long
// report) as it goes: the message line says how far it has come, a few
// times a second, and the interrupt key asks `question`; a yes stops it.
class Going {
 public:
  Going(std::function<std::string(long long done, long long of)> said, std::string question)
      : said_(std::move(said)), question_(std::move(question)) {}
  // False: the user chose to stop.
  bool operator()(long long done, long long of) {
    if (rt::interrupt_pressed()) {
      if (rt::ask_yes_no(question_) == rt::Answer::Yes) return false;
      shown_ = false;
    }
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - last_ < std::chrono::milliseconds(250)) return true;
    last_ = now;
    shown_ = true;
    rt::message(said_(done, of));
    rt::refresh();
    return true;
  }

 private:
  std::function<std::string(long long, long long)> said_;
  std::string question_;
  std::chrono::steady_clock::time_point last_;
  bool shown_ = false;
};

std::string percent(long long done, long long of) {
  return std::to_string(of > 0 ? std::min(100LL, done * 100 / of) : 100) + "%";
}

// A report's lines as the pager shows them, read from its file as the view
// moves: one pass notes where every kStep-th line begins, how many lines
// there are and how wide the widest is, and the lines on the screen are
// read again from the nearest noted place. However long the report, the
// pager holds the screen's lines and the notes.
class ReportLines {
 public:
  ~ReportLines() {
    if (fd_ >= 0) ::close(fd_);
  }
  // False with the system's reason in `why`, or with `why` empty when
  // `going` stopped it.
  bool open(const std::string& path, std::string& why, Going& going) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
      why = std::strerror(errno);
      return false;
    }
    struct stat st;
    const long long size = ::fstat(fd_, &st) == 0 ? (long long)st.st_size : 0;
    std::string block(kBlock, '\0'), line;
    off_t offset = 0;
    bool cut = false;
    for (;;) {
      const ssize_t got = ::pread(fd_, block.data(), block.size(), offset);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        why = std::strerror(errno);
        return false;
      }
      if (got == 0) break;
      if (!going(offset, size)) return false;
      for (ssize_t i = 0; i < got; ++i) {
        if (block[size_t(i)] != '\n') {
          if (line.size() < kLongest)
            line += block[size_t(i)];
          else
            cut = true;
          continue;
        }
        end_line(line, offset + i + 1);
        line.clear();
        cut = false;
      }
      offset += got;
    }
    // A last line without its line feed is a line all the same.
    if (!line.empty() || cut) end_line(line, offset);
    return true;
  }
  size_t size() const { return lines_; }
  size_t widest() const { return widest_; }
  // Lines from `from` on, as printed, up to `n` of them.
  std::vector<std::string> get(size_t from, size_t n) const {
    std::vector<std::string> out;
    if (from >= lines_) return out;
    size_t at = from / kStep * kStep;
    off_t offset = starts_[at / kStep];
    std::string block(kBlock, '\0'), line;
    while (out.size() < n && at < lines_) {
      const ssize_t got = ::pread(fd_, block.data(), block.size(), offset);
      if (got <= 0) {
        if (at >= from && (!line.empty())) out.push_back(detail::as_printed(line));
        break;
      }
      for (ssize_t i = 0; i < got && out.size() < n; ++i) {
        const char c = block[size_t(i)];
        if (c != '\n') {
          if (at >= from && line.size() < kLongest) line += c;
          continue;
        }
        if (at >= from) out.push_back(detail::as_printed(line));
        line.clear();
        ++at;
      }
      offset += got;
    }
    return out;
  }

 private:
  static constexpr size_t kStep = 64;
  static constexpr size_t kBlock = 64 * 1024;
  // A line is shown up to this many characters: the pager scrolls across
  // no further.
  static constexpr size_t kLongest = 4096;

  void end_line(const std::string& line, off_t next) {
    if (lines_ % kStep == 0) starts_.push_back(line_start_);
    ++lines_;
    widest_ = std::max(widest_, detail::as_printed(line).size());
    line_start_ = next;
  }

  int fd_ = -1;
  size_t lines_ = 0, widest_ = 0;
  off_t line_start_ = 0;
  std::vector<off_t> starts_;  // of lines 0, kStep, 2 kStep, ...
};

// The pager: lines 1..22 of a full-screen window show the report, line 24
// where the view stands and the keys.
void view(const std::string& path) {
  std::string why;
  ReportLines lines;
  Going opening(
      [](long long done, long long of) { return "Opening the report: " + percent(done, of); },
      "Stop opening the report? (y/n)");
  if (!lines.open(path, why, opening)) {
    if (why.empty())
      rt::message("The report was not opened");
    else
      rt::error("Cannot read " + path + ": " + why);
    return;
  }
  rt::message("");
  constexpr int kRows = 22, kCols = 80, kStep = 10;
  const size_t widest = lines.widest();
  int top = 0, left = 0;
  const int max_top = std::max(0, int(lines.size()) - kRows);
  const int max_left = std::max(0, int(widest) - kCols);
  rt::open_window("output_view", 1, 1, 24, 80);
  for (;;) {
    const std::vector<std::string> shown = lines.get(size_t(top), kRows);
    for (int i = 0; i < kRows; ++i) {
      size_t n = size_t(i);
      std::string t = n < shown.size() && int(shown[n].size()) > left
                          ? shown[n].substr(size_t(left), kCols)
                          : "";
      rt::display_at(t, i + 1, 1);
    }
    int shown_to = std::min(int(lines.size()), top + kRows);
    rt::display_at("Lines " + std::to_string(lines.size() == 0 ? 0 : top + 1) + "-" +
                       std::to_string(shown_to) + " of " + std::to_string(lines.size()) +
                       "   Columns " + std::to_string(left + 1) + "-" +
                       std::to_string(left + kCols) + "   Arrows, PgUp/PgDn scroll; ESC leaves",
                   24, 1, rt::Attr::Reverse);
    rt::set_cursor(24, 1);
    rt::Key k = rt::read_key();
    if (k == rt::key::Accept || k == rt::key::Interrupt || k == rt::key::of('q')) break;
    if (k == rt::key::Down || k == rt::key::Return)
      top = std::min(max_top, top + 1);
    else if (k == rt::key::Up)
      top = std::max(0, top - 1);
    else if (k == rt::key::PageDown || k == rt::key::of(' '))
      top = std::min(max_top, top + kRows);
    else if (k == rt::key::PageUp)
      top = std::max(0, top - kRows);
    else if (k == rt::key::Home)
      top = 0, left = 0;
    else if (k == rt::key::End)
      top = max_top;
    else if (k == rt::key::Right || k == rt::key::Tab)
      left = std::min(max_left, left + kStep);
    else if (k == rt::key::Left || k == rt::key::BackTab)
      left = std::max(0, left - kStep);
    else
      rt::beep();
  }
  rt::close_window("output_view");
}

std::string print_command() {
  const char* c = std::getenv("PRINT_COMMAND");
  return (c && *c) ? c : "lp";
}

// "text" or "pdf", in any case ("PDF" as a Save to "november.PDF" takes
// it), in lower case; anything else is given back as it stands, to be named
// in the message that refuses it.
std::string print_format() {
  const char* f = std::getenv("PRINT_FORMAT");
  if (!f || !*f) return "text";
  std::string lower = f;
  for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
  return lower == "text" || lower == "pdf" ? lower : std::string(f);
}

// Runs the print command with the report (or its PDF) on its standard
// input; what the command says is shown, and a failure is said as one.
void print(const std::string& path) {
  std::string cmd = print_command();
  const std::string format = print_format();
  if (format != "text" && format != "pdf") {
    rt::error("PRINT_FORMAT is \"" + format + "\": it must be text or pdf. Nothing printed");
    return;
  }
  std::string source = path;
  std::string pdf;
  if (format == "pdf") {
    // The PDF is made beside the report's other temporary files and goes
    // once the command has read it.
    pdf = get_mktemp().clipped();
    std::string why;
    Going making(
        [](long long done, long long of) {
          return "Making the PDF to print: page " + with_commas(done) + " of " + with_commas(of);
        },
        "Stop printing? Nothing is printed (y/n)");
    if (!write_report_pdf(path, pdf, why, making)) {
      drop_mktemp(rt::Char<20>(pdf));
      if (why == kStopped)
        rt::message("Nothing printed");
      else
        rt::error("Cannot make the PDF to print: " + why);
      return;
    }
    source = pdf;
  }
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    rt::error("Cannot read " + source + ": " + std::strerror(errno));
    if (!pdf.empty()) drop_mktemp(rt::Char<20>(pdf));
    return;
  }
  rt::message("Printing with \"" + cmd + "\" ...");
  rt::refresh();
  // The command reads the report; the database's settings are not its.
  detail::ShellRun r = detail::run_shell(cmd, in, true, 200, detail::Environment::WithoutDatabase);
  ::close(in);
  if (!pdf.empty()) drop_mktemp(rt::Char<20>(pdf));
  if (!r.started) {
    rt::message("");  // "Printing ..." is over
    rt::error(std::string("Cannot run the print command: ") + std::strerror(r.error));
    return;
  }
  if (!r.waited) {
    rt::message("");
    rt::error("Cannot learn whether \"" + cmd + "\" printed the report: " + std::strerror(r.error));
    return;
  }
  const std::string& said = r.output;
  std::string first = said.substr(0, said.find('\n'));
  if (r.status == 0) {
    rt::message(first.empty() ? "The report was sent to the printer" : first);
  } else {
    // The reason first: a long command would push it off the line.
    rt::message("");
    const std::string ended = "\"" + cmd + "\" ended with status " + std::to_string(r.status);
    rt::error("Printing failed: " + (first.empty() ? ended : first + " (" + ended + ")"));
  }
}

// Asks for a path and copies the report there; an existing file is replaced
// only when the user says so.
void save(const std::string& path) {
  static bool registered = [] {
    rt::register_form("site_save", kSaveForm);
    return true;
  }();
  (void)registered;
  const bool wrap = rt::options().input_wrap;
  rt::options().input_wrap = false;  // Return ends the one-field entry
  rt::open_window("output_save", 18, 1, 4, 80);
  rt::open_form("site_save", "site_save");
  rt::display_form("site_save");
  rt::Char<200> target;
  const int caller_int_flag = rt::int_flag;
  rt::int_flag = 0;
  // The message line stands just below the one-line window.
  rt::message("A path ending in .pdf saves a PDF, any other the text; CTRL-C: cancel");
  rt::Input in(rt::into(target), "path", rt::WithDefaults);
  in.run();
  rt::message("");
  bool cancelled = rt::int_flag != 0;
  rt::int_flag = caller_int_flag;
  rt::close_window("output_save");
  rt::options().input_wrap = wrap;
  std::string to = target.clipped();
  if (cancelled || to.empty()) {
    rt::message("Nothing saved");
    return;
  }
  struct stat st;
  if (::stat(to.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      rt::error(to + " is a directory: nothing saved");
      return;
    }
    bool replace = false;
    rt::Menu confirm("Replace " + to + "?");
    confirm.option("No", "Keep the file as it is", [&] { confirm.exit(); });
    confirm.option("Yes", "Replace the file with the report", [&] {
      replace = true;
      confirm.exit();
    });
    confirm.run();
    if (!replace) {
      rt::message("Nothing saved");
      return;
    }
  }
  std::string why;
  const bool as_pdf = is_pdf_path(to);
  Going saving(
      [as_pdf](long long done, long long of) {
        return as_pdf ? "Saving the report as PDF: page " + with_commas(done) + " of " +
                            with_commas(of)
                      : "Saving the report as text: " + percent(done, of);
      },
      "Stop saving? " + to + " stays as it was (y/n)");
  if (save_report(path, to, why, saving))
    rt::message("The report was saved as " + std::string(as_pdf ? "PDF" : "text") + " in " +
                full_path(to));
  else if (why == kStopped)
    rt::message("Nothing saved: " + to + " is as it was");
  else
    rt::error("Cannot save the report: " + why + " (" + to + ")");
}

}  // namespace

void output_report(const rt::Char<20>& file, const rt::Integer& rows, const std::string& text) {
  const std::string count = rows.is_null() ? "0" : std::to_string(rows.get());
  output_menu("Output", file.clipped(),
              "Report finished: " + count + (count == "1" ? " row" : " rows") +
                  (text.empty() ? "" : ". " + text));
  drop_mktemp(file);
}

void output_menu(const std::string& title, const std::string& path, const std::string& said,
                 const std::vector<OtherReport>& others) {
  rt::Menu menu(title);
  menu.option("View", "View the report on the screen", [&] {
    rt::message("");  // the message line stands over the pager's last report line
    view(path);
    rt::message(said);
  });
  menu.option(
      "Print",
      std::string(print_format() == "pdf" ? "Print the report as PDF" : "Print the report") +
          " with \"" + print_command() + "\"",
      [&] { print(path); });
  menu.option("Save", "Save a copy of the report in a file", [&] { save(path); });
  for (const OtherReport& o : others)
    menu.option(o.option, o.help, [&] {
      output_menu(o.option, o.file, o.said);
      rt::message(said);
    });
  menu.option("Exit", "Leave the output menu", [&] { menu.exit(); });
  rt::message(said);
  menu.run();
  rt::message("");
}

}  // namespace site
