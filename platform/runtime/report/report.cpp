// The report writer's page handling and print statements: lines are built in
// memory, then written with the left margin before them; pages are counted
// line by line and filled out with empty lines when they end.
#include "report/report.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "error/check.h"
#include "format/mask.h"

namespace rt {
namespace {

std::string right_aligned(const std::string& s, size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

size_t unmasked_width(const TypeInfo& t) {
  switch (t.kind) {
    case Kind::Char:
      return size_t(t.length);
    case Kind::SmallInt:
      return 6;
    case Kind::Integer:
      return 11;
    case Kind::Decimal:
      return size_t(t.precision) + 2;
    case Kind::Date:
      return 10;  // mm/dd/yyyy
  }
  return 0;
}

// Characters m..n (1-based) of s, blank padded to n-m+1.
std::string part_of(const std::string& s, int m, int n) {
  std::string out;
  for (int i = m; i <= n; ++i) out += (i >= 1 && size_t(i) <= s.size()) ? s[size_t(i - 1)] : ' ';
  return out;
}

// A CHAR value as printed without a mask, appended to `out` without a copy
// of its own: characters m..n (1-based) of the value padded or cut to its
// length, blanks where the value has none (all of them for NULL).
void append_char_part(std::string& out, const Value& v, int m, int n) {
  const size_t length = size_t(v.type().length);
  std::string_view text = v.is_null() ? std::string_view() : std::string_view(v.datum().as_text());
  if (text.size() > length) text = text.substr(0, length);
  for (int i = m; i <= n;) {
    if (i >= 1 && size_t(i) <= text.size()) {
      size_t take = std::min(text.size(), size_t(n)) - size_t(i) + 1;
      out.append(text.substr(size_t(i - 1), take));
      i += int(take);
    } else {
      out += ' ';
      ++i;
    }
  }
}

// Without the trailing blanks that the last call put at the end of `out`
// after position `from`.
void clip_from(std::string& out, size_t from) {
  size_t end = out.size();
  while (end > from && out[end - 1] == ' ') --end;
  out.resize(end);
}

}  // namespace

std::string unmasked(const Value& v) {
  size_t width = unmasked_width(v.type());
  if (v.is_null()) return std::string(width, ' ');
  std::string s = v.to_text();
  if (v.type().kind == Kind::Char) {
    s.resize(width, ' ');
    return s;
  }
  return right_aligned(s, width);
}

// --- print statements -------------------------------------------------------

Report::Print& Report::Print::put(std::string_view s) {
  r_.open_line(loc_);
  r_.line_ += s;
  return *this;
}

Report::Print& Report::Print::col(int n) {
  r_.open_line(loc_);
  if (n > 1 && r_.line_.size() < size_t(n - 1)) r_.line_.resize(size_t(n - 1), ' ');
  return *this;
}

Report::Print& Report::Print::text(std::string_view s) {
  return put(s);
}

Report::Print& Report::Print::value(const Value& v) {
  if (v.type().kind != Kind::Char) return put(unmasked(v));
  r_.open_line(loc_);
  append_char_part(r_.line_, v, 1, v.type().length);
  return *this;
}

Report::Print& Report::Print::value(const Value& v, std::string_view mask) {
  return put(format(v, mask));
}

Report::Print& Report::Print::value(const Numeric& v, std::string_view mask) {
  return put(format(v, mask));
}

Report::Print& Report::Print::part(const Value& v, int m, int n) {
  if (v.type().kind != Kind::Char) return put(part_of(unmasked(v), m, n));
  r_.open_line(loc_);
  append_char_part(r_.line_, v, m, n);
  return *this;
}

Report::Print& Report::Print::clipped(const Value& v) {
  if (v.is_null()) return put({});
  if (v.type().kind != Kind::Char) return put(rtrim_blanks(unmasked(v)));
  r_.open_line(loc_);
  size_t from = r_.line_.size();
  append_char_part(r_.line_, v, 1, v.type().length);
  clip_from(r_.line_, from);
  return *this;
}

Report::Print& Report::Print::clipped(const Value& v, int m, int n) {
  if (v.is_null()) return put({});
  if (v.type().kind != Kind::Char) return put(rtrim_blanks(part_of(unmasked(v), m, n)));
  r_.open_line(loc_);
  size_t from = r_.line_.size();
  append_char_part(r_.line_, v, m, n);
  clip_from(r_.line_, from);
  return *this;
}

void Report::Print::end() {
  r_.open_line(loc_);
  r_.end_line(loc_);
}

// --- the report -------------------------------------------------------------

Report::Report(OutputSettings settings, Headers headers) : settings_(settings), headers_(headers) {}

Report::~Report() = default;

namespace {
// The size of the blocks the lines go out in.
constexpr size_t kBlock = 64 * 1024;
}  // namespace

void Report::start(const std::string& path, std::source_location loc) {
  begin(loc);
  path_ = path;
  std::string why;
  if (!out_.open(path, why)) file_fault("cannot create report file", why, loc);
  to_file_ = true;
}

void Report::start_without_file(std::source_location loc) {
  begin(loc);
  out_.abandon();
  path_.clear();
  to_file_ = false;
}

void Report::begin(const std::source_location& loc) {
  const OutputSettings& s = settings_;
  if (s.page_length < 1 || s.top_margin < 0 || s.bottom_margin < 0 || s.left_margin < 0 ||
      s.top_margin + s.bottom_margin >= s.page_length) {
    fatal(err::kOther,
          "report page length " + std::to_string(s.page_length) + " leaves no room for lines" +
              " between top margin " + std::to_string(s.top_margin) + " and bottom margin " +
              std::to_string(s.bottom_margin),
          loc);
  }
  rows_ = 0;
  lines_written_ = 0;
  page_ = 0;
  lines_on_page_ = 0;
  page_open_ = in_header_ = line_open_ = false;
  line_.clear();
  block_.clear();
  block_.reserve(kBlock + 4096);
  started_ = true;
}

void Report::begin_row(std::source_location loc) {
  if (!started_) fatal(err::kFile, "report is not started", loc);
  ++rows_;
  if (page_ == 0) begin_page(loc);
}

void Report::finish(std::source_location loc) {
  if (!started_) fatal(err::kFile, "report is not started", loc);
  if (runs_last_row()) last_row();
  if (line_open_) end_line(loc);
  if (page_open_) end_page(loc);
  write_block(loc);
  started_ = false;
  std::string why;
  if (to_file_ && !out_.commit(why)) file_fault("cannot write report file", why, loc);
  to_file_ = false;
}

Report::Print Report::print(std::source_location loc) {
  return Print(*this, loc);
}

void Report::skip(int lines, std::source_location loc) {
  if (line_open_) end_line(loc);
  for (int i = 0; i < lines; ++i) {
    open_line(loc);
    end_line(loc);
  }
}

void Report::open_line(const std::source_location& loc) {
  if (!started_) fatal(err::kFile, "report is not started", loc);
  if (!page_open_) begin_page(loc);
  line_open_ = true;
}

void Report::end_line(const std::source_location& loc) {
  line_open_ = false;
  write_line(line_, loc);
  line_.clear();  // keeps its storage for the next line
  ++lines_on_page_;
  // A header longer than the room on its page makes that page longer, rather
  // than beginning page after page of headers.
  if (!in_header_ && lines_on_page_ >= settings_.page_length - settings_.bottom_margin)
    end_page(loc);
}

void Report::begin_page(const std::source_location& loc) {
  ++page_;
  page_open_ = true;
  lines_on_page_ = 0;
  for (int i = 0; i < settings_.top_margin; ++i) {
    write_line("", loc);
    ++lines_on_page_;
  }
  in_header_ = true;
  if (page_ == 1 && headers_.first_page_header)
    first_page_header();
  else if (headers_.page_header)
    page_header();
  in_header_ = false;
}

void Report::end_page(const std::source_location& loc) {
  for (; lines_on_page_ < settings_.page_length; ++lines_on_page_) write_line("", loc);
  page_open_ = false;
}

void Report::write_line(std::string_view text, const std::source_location& loc) {
  // Empty lines stay empty: the margin is put before text only.
  if (!text.empty()) block_.append(size_t(settings_.left_margin), ' ').append(text);
  block_ += '\n';
  ++lines_written_;
  if (block_.size() >= kBlock) write_block(loc);
}

void Report::write_block(const std::source_location& loc) {
  if (block_.empty()) return;
  if (to_file_ && !out_.write(block_))
    file_fault("cannot write report file", out_.write_error(), loc);
  for (const Tap& tap : taps_) tap(block_);
  block_.clear();  // keeps its storage for the next block
}

void Report::file_fault(const char* what, const std::string& why, const std::source_location& loc) {
  out_.abandon();
  started_ = to_file_ = false;
  fatal(err::kFile, std::string(what) + " " + path_ + ": " + why, loc);
}

}  // namespace rt
