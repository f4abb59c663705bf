// Reading a state file a record at a time: lines from a buffer of fixed
// size (a line that spans two fills is gathered, up to the longest a
// record can be), each split at its "*" into views of the line.
#include "bdsched/state_records.h"

#include <cerrno>
#include <cstring>

namespace bdsched {

namespace {
constexpr size_t kBuffer = 1 << 16;
}

StateRecords::~StateRecords() {
  if (file_) std::fclose(file_);
}

bool StateRecords::open(const std::string& path, std::string& why) {
  if (file_) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "rbe");
  if (!file_) {
    why = std::strerror(errno);
    return false;
  }
  buffer_.resize(kBuffer);
  at_ = end_ = 0;
  record_.line = 0;
  error_.clear();
  return true;
}

bool StateRecords::fill() {
  if (blocks_) {
    const std::string_view b = blocks_();
    data_ = b.data();
    at_ = 0;
    end_ = b.size();
    return end_ > 0;
  }
  if (in_memory_ || !file_) return false;
  at_ = 0;
  data_ = buffer_.data();
  end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  if (end_ == 0 && std::ferror(file_)) error_ = std::strerror(errno ? errno : EIO);
  return end_ > 0;
}

bool StateRecords::next_line(std::string_view& line, bool& ends, bool& too_long) {
  line_.clear();
  ends = too_long = false;
  bool any = false;  // a byte of the line was seen, or its line feed
  for (;;) {
    std::string_view rest;
    if (in_memory_) {
      rest = text_;
    } else {
      if (at_ == end_ && !fill()) break;
      rest = std::string_view(data_ + at_, end_ - at_);
    }
    if (rest.empty()) break;
    any = true;
    const size_t lf = rest.find('\n');
    const std::string_view part = rest.substr(0, lf);
    const size_t taken = lf == std::string_view::npos ? rest.size() : lf + 1;
    if (in_memory_)
      text_.remove_prefix(taken);
    else
      at_ += taken;
    // Only as much of the line is kept as tells that it is too long.
    if (line_.empty() && lf != std::string_view::npos && part.size() <= kLongestRecord) {
      line = part;
      ends = true;
      return true;
    }
    if (line_.size() <= kLongestRecord)
      line_.append(part.substr(0, kLongestRecord + 1 - line_.size()));
    if (lf != std::string_view::npos) {
      ends = true;
      break;
    }
  }
  if (!any) return false;
  too_long = line_.size() > kLongestRecord;
  line = std::string_view(line_).substr(0, kLongestRecord);
  return true;
}

const StateRecord* StateRecords::next() {
  if (!error_.empty()) return nullptr;
  std::string_view line;
  bool ends = false, too_long = false;
  if (!next_line(line, ends, too_long)) return nullptr;
  StateRecord& r = record_;
  ++r.line;
  r.raw = line;
  r.ends_in_line_feed = ends;
  r.too_long = too_long;
  if (too_long) {
    r.f.clear();
    return &r;
  }
  // A carriage return before the line feed is no part of field 35.
  std::string_view fields = line;
  if (!fields.empty() && fields.back() == '\r') fields.remove_suffix(1);
  split_state_fields(fields, r.f);
  return &r;
}

void split_state_fields(std::string_view line, std::vector<std::string_view>& f) {
  f.assign(1, "");  // f[0] stands for the record as a whole
  size_t from = 0;
  for (;;) {
    size_t at = line.find('*', from);
    f.emplace_back(
        line.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
    if (at == std::string_view::npos) break;
    from = at + 1;
  }
}

size_t first_unprintable(std::string_view text) {
  // The whole text at once first (the compiler does it many bytes a step);
  // only text that fails is read again for its first bad character.
  bool all = true;
  for (char ch : text) all &= static_cast<unsigned char>(ch - 0x20) < 0x5f;
  if (all) return std::string_view::npos;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c > 0x7e) return i;
  }
  return std::string_view::npos;
}

std::optional<rt::CalendarDate> state_date(std::string_view s) {
  if (s.size() != 8) return std::nullopt;
  int v[8];
  for (size_t i = 0; i < 8; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v[i] = s[i] - '0';
  }
  return rt::CalendarDate::from_ymd(v[4] * 1000 + v[5] * 100 + v[6] * 10 + v[7], v[0] * 10 + v[1],
                                    v[2] * 10 + v[3]);
}

std::optional<long long> state_gallons(std::string_view s) {
  if (s.empty()) return 0;
  if (s.size() > 9) return std::nullopt;
  const bool negative = s[0] == '-';
  const std::string_view digits = negative ? s.substr(1) : s;
  if (digits.empty()) return std::nullopt;
  long long v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

}  // namespace bdsched
