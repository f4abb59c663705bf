// Copies of a finished report: the text as it stands, or a PDF of its pages
// as the suite's landscape reports print them. Either copy takes the place
// of the file it replaces only once it is complete.
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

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

bool read_all(const std::string& path, std::string& text, std::string& why) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  if (in.bad()) {
    why = "cannot read " + path + ": " + std::strerror(errno);
    return false;
  }
  text = ss.str();
  return true;
}

// The report's pages: its lines as printed, kPageLines to a page.
std::vector<std::vector<std::string>> pages_of(const std::string& text) {
  std::vector<std::vector<std::string>> pages;
  size_t from = 0;
  while (from < text.size()) {
    size_t nl = text.find('\n', from);
    std::string line = text.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
    from = nl == std::string::npos ? text.size() : nl + 1;
    if (pages.empty() || pages.back().size() == size_t(kPageLines)) pages.emplace_back();
    pages.back().push_back(detail::as_printed(line));
  }
  return pages;
}

// Writes `bytes` of the report (text or PDF) into `to`'s replacement.
template <class Fill>
bool replace_with(const std::string& to, Fill fill, std::string& why) {
  rt::ReplacementFile out;
  std::string reason;
  if (!out.open(to, reason)) {
    why = reason;
    return false;
  }
  if (!fill(out, reason)) {
    why = out.write_error().empty() ? reason : out.write_error();
    return false;
  }
  if (!out.commit(reason)) {
    why = reason;
    return false;
  }
  return true;
}

}  // namespace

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

bool write_report_pdf(const std::string& report, const std::string& to, std::string& why) {
  std::string text;
  if (!read_all(report, text, why)) return false;
  rt::TextPages look;
  look.columns = kColumns;
  look.lines = kPageLines;
  rt::CalendarDate d = rt::today();
  char created[16];
  std::snprintf(created, sizeof created, "%04d-%02d-%02d", d.year(), d.month(), d.day());
  look.created = created;
  return replace_with(
      to,
      [&](rt::ReplacementFile& out, std::string& reason) {
        return rt::write_pdf(
            pages_of(text), look, [&](std::string_view b) { return out.write(b); }, reason);
      },
      why);
}

bool save_report(const std::string& report, const std::string& to, std::string& why) {
  if (is_pdf_path(to)) return write_report_pdf(report, to, why);
  std::string text;
  if (!read_all(report, text, why)) return false;
  return replace_with(
      to, [&](rt::ReplacementFile& out, std::string&) { return out.write(text); }, why);
}

}  // namespace site
