// Fuzz target: the comparison of two state files.
//
// Input: the bytes of two files, the first byte telling where the second
// begins. The comparison must take any bytes without a fault; it must find
// a file no state file exactly when one of its lines is no record of 35
// fields of printable ASCII (a carriage return before the line feed aside)
// no longer than a record can be, as judged here on their own; a readable
// file compared with itself holds the same records; and the counts of two
// readable files account for every record of each: the same, changed and
// removed ones are the first file's, the same, changed and added ones the
// second's.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "bdsched/compare_filings.h"
#include "bdsched/state_records.h"
#include "fuzz_target.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

// The records of `text`, or -1 when a line is no record.
long records_of(std::string_view text) {
  long n = 0;
  for (size_t from = 0; from < text.size();) {
    size_t lf = text.find('\n', from);
    std::string_view line = text.substr(from, lf == std::string_view::npos ? lf : lf - from);
    from = lf == std::string_view::npos ? text.size() : lf + 1;
    if (line.size() > bdsched::kLongestRecord) return -1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    long stars = 0;
    for (char ch : line) {
      if (static_cast<unsigned char>(ch) < 0x20 || static_cast<unsigned char>(ch) > 0x7e) return -1;
      stars += ch == '*';
    }
    if (stars != 34) return -1;
    ++n;
  }
  return n;
}

// The folder of the two files, removed when the fuzzer ends.
struct Folder {
  std::string path = "/tmp/fuzz-compare-" + std::to_string(::getpid());
  Folder() { std::filesystem::create_directories(path); }
  ~Folder() { std::filesystem::remove_all(path); }
};

std::string file_of(const std::string& name, std::string_view bytes) {
  static const Folder dir;
  const std::string path = dir.path + "/" + name;
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), long(bytes.size()));
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view all(reinterpret_cast<const char*>(data) + 1, size - 1);
  const size_t cut = all.size() * data[0] / 255;
  const std::string_view a = all.substr(0, cut), b = all.substr(cut);
  const std::string pa = file_of("a", a), pb = file_of("b", b);
  const long ra = records_of(a), rb = records_of(b);

  std::ostringstream out;
  const bdsched::Comparison c = bdsched::compare_filings(pa, pb, out);
  require(c.readable == (ra >= 0 && rb >= 0));
  if (!c.readable) {
    require(out.str().empty() && !c.why.empty());
    return 0;
  }
  require(c.same + c.changed + c.removed == ra);
  require(c.same + c.changed + c.added == rb);
  require(!out.str().empty());

  std::ostringstream self;
  const bdsched::Comparison s = bdsched::compare_filings(pa, pa, self);
  require(s.readable && s.same_records() && s.same == ra);
  return 0;
}
