// Copies of a finished report: the text as it stands, or a PDF of its pages
// as the suite's landscape reports print them. Either copy takes the place
// of the file it replaces only once it is complete. Both are made from the
// report's bytes a block at a time, in memory that does not grow with the
// report: the text copied in blocks, the PDF drawn a page at a time.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "file/blocks.h"
#include "file/replacement.h"
#include "report/pdf.h"
#include "site/printed.h"
#include "site/site.h"
#include "value/calendar.h"

namespace site {
namespace {

// The suite's printed reports: 49 lines a page, up to 178 columns, the
// first line of the first page led by the printer command for landscape,
// which the PDF's landscape pages stand for.
constexpr int kPageLines = 49;
constexpr int kColumns = 178;
// A line is drawn up to this many characters: far into the margin, and
// never a line held whole however long it is.
constexpr size_t kLongestDrawn = 4096;

// Reads the report at `path` in blocks, each handed to `each` (false from it
// stops the reading). False, with the reason in `why`, when the file cannot
// be read.
bool read_blocks(const std::string& path, const std::function<bool(std::string_view)>& each,
                 std::string& why) {
  if (rt::read_blocks_until(path, each, why)) return true;
  why = "cannot read " + path + ": " + why;
  return false;
}

// The lines of the report at `path`: its line feeds, and a last line
// without one; -1 when it cannot be read.
long long lines_of(const std::string& path) {
  long long lines = 0;
  bool open_line = false;
  std::string why;
  auto count = [&](std::string_view b) {
    for (size_t at = 0; (at = b.find('\n', at)) != std::string_view::npos; ++at) ++lines;
    open_line = b.back() != '\n';
    return true;
  };
  if (!read_blocks(path, count, why)) return -1;
  return lines + (open_line ? 1 : 0);
}

}  // namespace

const char* const kStopped = "stopped before it was done";

std::string with_commas(long long n) {
  std::string digits = std::to_string(n < 0 ? -n : n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

std::string full_path(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  return ec ? path : p.lexically_normal().string();
}

bool is_pdf_path(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".pdf";
}

// --- the PDF of a report, page by page ------------------------------------------

struct ReportPdf::Making {
  std::string to;
  rt::ReplacementFile out;
  rt::TextPages look;
  std::unique_ptr<rt::PdfWriter> pdf;
  std::vector<std::string> page;  // the lines of the page being gathered, as printed
  std::string line;               // the start of the line not yet ended
  bool line_cut = false;          // past kLongestDrawn
  bool failed = false;
  std::string why;

  bool fail(const std::string& reason) {
    if (!failed) why = out.write_error().empty() ? reason : out.write_error();
    failed = true;
    return false;
  }
  bool end_line() {
    page.push_back(detail::as_printed(line));
    line.clear();
    line_cut = false;
    if (page.size() < size_t(kPageLines)) return true;
    return end_page();
  }
  bool end_page() {
    std::string reason;
    if (!pdf->page(page, reason)) return fail(reason);
    page.clear();
    ++pages;
    return true;
  }
  long long pages = 0;  // drawn so far
};

ReportPdf::ReportPdf(const std::string& to) : m_(std::make_unique<Making>()) {
  m_->to = to;
}

ReportPdf::~ReportPdf() = default;

bool ReportPdf::begin(std::string& why) {
  Making& m = *m_;
  m.look.columns = kColumns;
  m.look.lines = kPageLines;
  rt::CalendarDate d = rt::today();
  char created[16];
  std::snprintf(created, sizeof created, "%04d-%02d-%02d", d.year(), d.month(), d.day());
  m.look.created = created;
  std::string reason;
  if (!m.out.open(m.to, reason)) {
    why = reason;
    return false;
  }
  m.pdf =
      std::make_unique<rt::PdfWriter>(m.look, [&m](std::string_view b) { return m.out.write(b); });
  if (!m.pdf->begin(reason)) {
    m.out.abandon();
    why = reason;
    return false;
  }
  return true;
}

bool ReportPdf::take(std::string_view bytes) {
  Making& m = *m_;
  if (m.failed) return false;
  while (!bytes.empty()) {
    const size_t nl = bytes.find('\n');
    const std::string_view part = bytes.substr(0, nl);
    if (!m.line_cut) {
      m.line.append(part.substr(0, std::min(part.size(), kLongestDrawn - m.line.size())));
      m.line_cut = m.line.size() >= kLongestDrawn;
    }
    if (nl == std::string_view::npos) break;
    if (!m.end_line()) return false;
    bytes.remove_prefix(nl + 1);
  }
  return true;
}

long long ReportPdf::pages() const {
  return m_->pages;
}

void ReportPdf::abandon() {
  m_->out.abandon();
  m_->failed = true;
}

bool ReportPdf::finish(std::string& why) {
  Making& m = *m_;
  // A last line without its line feed is a line all the same.
  if (!m.failed && !m.line.empty()) m.end_line();
  if (!m.failed && !m.page.empty()) m.end_page();
  std::string reason;
  if (!m.failed && !m.pdf->finish(reason)) m.fail(reason);
  if (!m.failed && !m.out.commit(reason)) m.fail(reason);
  if (m.failed) {
    m.out.abandon();
    why = m.why;
    return false;
  }
  return true;
}

bool write_report_pdf(const std::string& report, const std::string& to, std::string& why,
                      const CopyProgress& going) {
  // The pages in all, for what the copy says as it goes.
  const long long pages =
      going ? (std::max(0LL, lines_of(report)) + kPageLines - 1) / kPageLines : 0;
  ReportPdf pdf(to);
  if (!pdf.begin(why)) return false;
  bool stopped = false;
  if (!read_blocks(
          report,
          [&](std::string_view b) {
            if (going && !going(pdf.pages(), pages)) return !(stopped = true);
            return pdf.take(b);
          },
          why)) {
    pdf.abandon();
    return false;
  }
  if (stopped) {
    pdf.abandon();
    why = kStopped;
    return false;
  }
  return pdf.finish(why);
}

bool save_report(const std::string& report, const std::string& to, std::string& why,
                 const CopyProgress& going) {
  if (is_pdf_path(to)) return write_report_pdf(report, to, why, going);
  rt::ReplacementFile out;
  std::string reason;
  if (!out.open(to, reason)) {
    why = reason;
    return false;
  }
  struct stat st;
  const long long size = ::stat(report.c_str(), &st) == 0 ? (long long)st.st_size : 0;
  long long copied = 0;
  bool written = true, stopped = false;
  if (!read_blocks(
          report,
          [&](std::string_view b) {
            if (going && !going(copied, size)) return !(stopped = true);
            copied += (long long)b.size();
            return written = out.write(b);
          },
          why)) {
    out.abandon();
    return false;
  }
  if (stopped) {
    out.abandon();
    why = kStopped;
    return false;
  }
  if (!written) {
    why = out.write_error();
    out.abandon();
    return false;
  }
  if (!out.commit(reason)) {
    why = reason;
    return false;
  }
  return true;
}

}  // namespace site
