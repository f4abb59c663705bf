// The report writer: a base class that a program's report derives from, so
// that the derived class reads like the form it prints.
//
//   class BlenderReport : public rt::Report {
//    public:
//     BlenderReport()
//         : Report({.top_margin = 0, .bottom_margin = 0, .left_margin = 0,
//                   .right_margin = 170, .page_length = 49},
//                  {.page_header = true}) {}
//     // The every-row section, with the row it prints.
//     void every_row(const WsPurchase& r) {
//       begin_row();
//       print().col(1).part(r.carrier, 1, 12).col(150).value(r.gallons, "---,--#").end();
//     }
//
//    protected:
//     void page_header() override {
//       print().col(1).text("Blender Schedule").col(170).value(pageno(), "Page <<<<").end();
//     }
//     void last_row() override { ... }
//   };
//
//   BlenderReport r;  r.start(path);  r.every_row(row) ...;  r.finish();
//
// Pages: a page holds `page_length` lines, the top margin, the header and
// the bottom margin included. When the room for lines is used up the page
// ends and the next line printed begins a new page with its header. Pages
// are filled out with empty lines (no form feed); lines end with "\n" only.
// The right margin is kept for reports that word-wrap; lines longer than it
// are written whole.
//
// The file is written under a temporary name beside its path and takes the
// path's place only when finish() has written it whole (file/replacement.h):
// until then the path keeps what it held, and a run that stops early leaves
// it so. A failure to create or write the file ends the program through the
// standard error check with rt::err::kFile, the path and the system's reason.
//
// The lines go out in blocks, and every block passes through one place on
// its way to the file: taps added before the start take the report's bytes
// there as they are written, in order (a check of the file, its hash, a copy
// in another format), so that nothing has to read the file again. A report
// started without a file gives its bytes to its taps alone.
#pragma once

#include <cstdio>
#include <functional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "file/replacement.h"
#include "value/value.h"

namespace rt {

// The customary settings of a report that sets none of its own.
struct OutputSettings {
  int top_margin = 3;
  int bottom_margin = 3;
  int left_margin = 5;
  int right_margin = 132;
  int page_length = 66;
};

// Which header sections a report has. A first-page header takes the place of
// the page header on page 1; the page header then serves pages 2 onwards.
struct Headers {
  bool first_page_header = false;
  bool page_header = false;
};

// A value as printed without a mask, at the full width of its type: CHAR(n) n
// characters, INTEGER right-aligned in 11 positions, SMALLINT in 6, DECIMAL(p,s)
// in p+2, DATE as mm/dd/yyyy. NULL gives blanks of the same width.
std::string unmasked(const Value& v);

class Report {
 public:
  class Print;

  Report(const Report&) = delete;
  Report& operator=(const Report&) = delete;
  // Drops a file that was not finished: the path keeps what it held.
  virtual ~Report();

  // Takes the report's bytes as they are written, in blocks, in order; the
  // blocks joined are the file, byte for byte.
  using Tap = std::function<void(std::string_view bytes)>;
  // Adds a tap for the next start; taps stay for the report's life.
  void add_tap(Tap tap) { taps_.push_back(std::move(tap)); }

  // Makes the file that will take the path's place (see above) and the
  // report ready for its first row.
  void start(const std::string& path, std::source_location loc = std::source_location::current());
  // The same without a file: the taps take the bytes.
  void start_without_file(std::source_location loc = std::source_location::current());
  // Runs the last-row section when runs_last_row() says so, ends the last
  // page (fills it out), and puts the file in the path's place. With no line
  // printed at all the file is empty.
  void finish(std::source_location loc = std::source_location::current());

  // Number of the page being printed; 0 before the first page begins.
  int pageno() const { return page_; }
  long rows_sent() const { return rows_; }
  // Lines written to the file since start(), page fill included: the lines
  // the file holds once finished, counted as written, since a path that is
  // no regular file (a device, a named pipe) cannot be read back.
  long lines_written() const { return lines_written_; }
  const OutputSettings& settings() const { return settings_; }

 protected:
  explicit Report(OutputSettings settings = {}, Headers headers = {});

  // Sections. Headers run when a page begins, before its first line; page 1
  // begins when the first row is sent (begin_row(), before the every-row
  // section looks at it) or with the first line printed, whichever comes
  // first. A header that prints nothing takes no lines. The every-row
  // section is the derived report's own, a function that takes its row.
  virtual void first_page_header() {}
  virtual void page_header() {}
  virtual void last_row() {}

  // Whether finish() runs the last-row section: only when at least one row
  // was sent. A report whose last-row section must run even for an empty
  // run overrides this.
  virtual bool runs_last_row() const { return rows_ > 0; }

  // Begins one row of the every-row section, which calls it first: counts
  // the row, and the first one begins page 1, so that what the headers set
  // up (site parameters, totals) is in place for it.
  void begin_row(std::source_location loc = std::source_location::current());

  // One print statement. Text accumulates on the current line until end();
  // a print statement without end() leaves the line open for the next one.
  Print print(std::source_location loc = std::source_location::current());
  // Ends an open line, then prints `lines` empty lines. Skipped lines are
  // body lines like any other: they fill a page and begin the next one.
  void skip(int lines, std::source_location loc = std::source_location::current());

 private:
  void open_line(const std::source_location& loc);
  void end_line(const std::source_location& loc);
  void begin_page(const std::source_location& loc);
  void end_page(const std::source_location& loc);
  void begin(const std::source_location& loc);
  void write_line(std::string_view text, const std::source_location& loc);
  void write_block(const std::source_location& loc);
  [[noreturn]] void file_fault(const char* what, const std::string& why,
                               const std::source_location& loc);

  OutputSettings settings_;
  Headers headers_;
  ReplacementFile out_;
  bool to_file_ = false;
  bool started_ = false;
  std::vector<Tap> taps_;
  std::string path_;
  long rows_ = 0;
  long lines_written_ = 0;
  int page_ = 0;
  int lines_on_page_ = 0;  // margins and header lines included
  bool page_open_ = false;
  bool in_header_ = false;
  bool line_open_ = false;
  std::string line_;   // the open line, without the left margin
  std::string block_;  // the lines written and not yet given to the file and the taps
};

// The parts of one print statement, read left to right like a layout table:
//
//   print().col(1).text("Company Name: ").clipped(company).col(60).text("FEIN:
//   ").value(fein).end();
//
// Columns count from 1 after the left margin. A column the line has already
// passed adds nothing: the text follows at once.
class Report::Print {
 public:
  // Blanks up to column n.
  Print& col(int n);
  Print& text(std::string_view s);
  // At the full width of its type (see unmasked()).
  Print& value(const Value& v);
  // Through the mask, at the mask's width; NULL gives blanks over it.
  Print& value(const Value& v, std::string_view mask);
  Print& value(const Numeric& v, std::string_view mask);
  // Characters m..n of the unmasked value, always n-m+1 of them.
  Print& part(const Value& v, int m, int n);
  // Without trailing blanks; NULL gives nothing. Numbers keep the blanks
  // that align them on the left.
  Print& clipped(const Value& v);
  Print& clipped(const Value& v, int m, int n);
  // Ends the line.
  void end();

 private:
  friend class Report;
  Print(Report& r, std::source_location loc) : r_(r), loc_(loc) {}
  Print& put(std::string_view s);

  Report& r_;
  std::source_location loc_;
};

}  // namespace rt
