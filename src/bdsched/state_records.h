// The records of a state file as they are read, for everything that reads
// one (the check, the comparison of two filings): a line at a time, in a
// buffer of its own whatever the file holds, each line split at its "*".
// The bytes come from a file, from memory, or block by block as the file is
// written.
//
//   StateRecords records;
//   if (!records.open(path, why)) ...;
//   while (const StateRecord* r = records.next()) {
//     if (r->too_long) ...;                  // raw holds its first characters only
//     if (r->complete()) use(r->f[15]);      // fields numbered from 1
//   }
//   if (!records.error().empty()) ...;       // the file could not be read to its end
//
// A line of more than kLongestRecord characters is no record: it is read to
// its end without being kept, so that a file of one line of a hundred
// megabytes takes no more memory than a file of records.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "value/calendar.h"

namespace bdsched {

// The fields of a record; a record of the layout is never longer (its 35
// fields at their widest are about 280 characters).
constexpr size_t kLongestRecord = 1024;
constexpr int kStateFields = 35;

struct StateRecord {
  long line = 0;                  // from 1
  std::string_view raw;           // the line without its line feed
  bool ends_in_line_feed = true;  // false for a last line without one
  bool too_long = false;          // longer than kLongestRecord: raw is its start, f is empty
  // f[1] to f[n]: the fields, a carriage return before the line feed left
  // out of the last; f[0] stands for the record as a whole.
  std::vector<std::string_view> f;

  bool complete() const { return f.size() == size_t(kStateFields) + 1; }
};

class StateRecords {
 public:
  StateRecords() = default;
  // Over bytes held in memory; nothing is copied.
  explicit StateRecords(std::string_view text) : text_(text), in_memory_(true) {}
  // Over the blocks that `next_block` gives one after the other, until it
  // gives an empty one: the file as it is written (the blocks of the report
  // that writes it); each block stays valid until the next is asked for.
  using Blocks = std::function<std::string_view()>;
  explicit StateRecords(Blocks next_block) : blocks_(std::move(next_block)) {}
  ~StateRecords();
  StateRecords(const StateRecords&) = delete;
  StateRecords& operator=(const StateRecords&) = delete;

  // Opens the file; false with the system's reason.
  [[nodiscard]] bool open(const std::string& path, std::string& why);
  // The next record, valid until the next call; nullptr at the end of the
  // file or when it cannot be read further (error() then says why).
  const StateRecord* next();
  const std::string& error() const { return error_; }

 private:
  bool next_line(std::string_view& line, bool& ends, bool& too_long);
  bool fill();

  std::string_view text_;  // in memory: what is left of it
  bool in_memory_ = false;
  std::FILE* file_ = nullptr;
  Blocks blocks_;
  std::vector<char> buffer_;
  const char* data_ = nullptr;  // the bytes read: buffer_'s, or the last block's
  size_t at_ = 0, end_ = 0;     // the bytes of data_ not yet taken
  std::string line_;            // a line that spans two fills of the buffer
  std::string error_;
  StateRecord record_;
};

// The fields of `line` into `f`, f[0] standing for the record as a whole;
// `f` keeps its storage from line to line.
void split_state_fields(std::string_view line, std::vector<std::string_view>& f);

// Where the first character outside printable ASCII stands in `text`, or
// std::string_view::npos when there is none.
size_t first_unprintable(std::string_view text);

// A date as the records write it (mmddyyyy, eight digits); none when the
// text is no such date.
std::optional<rt::CalendarDate> state_date(std::string_view mmddyyyy);

// Gallons as field 33 holds them: a whole number of at most nine
// characters (the width of the layout's masks), "-" before the digits of one
// below zero; the empty field of a retail purchase or a sale is zero. None
// when the field holds anything else.
std::optional<long long> state_gallons(std::string_view field);

}  // namespace bdsched
