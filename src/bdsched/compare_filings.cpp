// Two state files compared: each read once as the check reads it (a line
// that is no record of 35 fields ends the comparison: the file is no state
// file), its records sorted by schedule, product and document number (and
// line, so that the records of one document keep their order) in pieces
// kept in temporary files, then both read in that order side by side.
#include "bdsched/compare_filings.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <queue>
#include <set>
#include <vector>

#include "bdsched/state_file_check.h"
#include "bdsched/state_records.h"

namespace bdsched {
namespace {

// How much record text is sorted in memory at once.
constexpr size_t kPieceBytes = 4 << 20;

// One record of a file and what it is matched on. The key orders by
// schedule, then product, then document number (shorter first, so that
// numbers sort as numbers); its parts are joined by \x01, which sorts
// before any character a field can hold.
struct Entry {
  std::string key;
  long line = 0;
  std::string text;  // the record, without its line end
};

std::string key_of(const std::vector<std::string_view>& f) {
  char width[8];
  std::snprintf(width, sizeof width, "%03zu", f[15].size());
  std::string key;
  key.reserve(f[6].size() + f[7].size() + f[15].size() + 5);
  key.append(f[6]).append(1, '\x01').append(f[7]).append(1, '\x01').append(width).append(f[15]);
  return key;
}

bool before(const Entry& a, const Entry& b) {
  if (int c = a.key.compare(b.key); c != 0) return c < 0;
  return a.line < b.line;
}

// A temporary file that goes when it is closed: unlinked at once.
std::FILE* anonymous_file(std::string& why) {
  const char* dir = std::getenv("TMPDIR");
  std::string name = std::string(dir && *dir ? dir : "/tmp") + "/bdsched-compare.XXXXXX";
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    why = "cannot make a temporary file in " + name.substr(0, name.rfind('/')) + ": " +
          std::strerror(errno);
    return nullptr;
  }
  ::unlink(name.c_str());
  std::FILE* f = ::fdopen(fd, "w+");
  if (!f) {
    why = std::strerror(errno);
    ::close(fd);
  }
  return f;
}

// A code as the report shows it: as it stands, or quoted when empty or blank.
std::string code_shown(std::string_view code) {
  if (code.find_first_not_of(' ') != std::string_view::npos) return std::string(code);
  return "\"" + std::string(code) + "\"";
}

// "schedule 5, product B20, document 410011, 4,000 gallons".
std::string described(const std::vector<std::string_view>& f) {
  std::string s = "schedule " + code_shown(f[6]) + ", product " + code_shown(f[7]) + ", document " +
                  (f[15].empty() ? std::string("(none)") : std::string(f[15]));
  if (auto g = state_gallons(f[33])) s += ", " + gallons_text(*g) + " gallons";
  return s;
}

// One file's records, read and checked to be a state file, then given back
// sorted by key.
class SortedFile {
 public:
  explicit SortedFile(std::string path) : path_(std::move(path)) {}
  ~SortedFile() {
    for (Run& r : runs_) std::fclose(r.file);
  }
  SortedFile(const SortedFile&) = delete;
  SortedFile& operator=(const SortedFile&) = delete;

  // Reads the whole file; false, with why, when it cannot be read or is no
  // state file.
  bool read(std::string& why) {
    StateRecords records;
    std::string reason;
    if (!records.open(path_, reason)) {
      why = "cannot read the state file " + path_ + ": " + reason;
      return false;
    }
    while (const StateRecord* r = records.next()) {
      if (!record(*r, why)) return false;
    }
    if (!records.error().empty()) {
      why = "cannot read the state file " + path_ + ": " + records.error();
      return false;
    }
    if (runs_.empty()) {
      std::sort(piece_.begin(), piece_.end(), before);
    } else if (!piece_.empty() && !spill(why)) {
      return false;
    }
    for (Run& r : runs_) {
      std::rewind(r.file);
      if (advance(r)) heap_.push(&r);
    }
    return true;
  }

  // The next record in key order, valid until the next call; nullptr at the end.
  const Entry* next() {
    if (runs_.empty()) return at_ < piece_.size() ? &piece_[at_++] : nullptr;
    if (taken_) {
      if (advance(*taken_)) heap_.push(taken_);
      taken_ = nullptr;
    }
    if (heap_.empty()) return nullptr;
    taken_ = heap_.top();
    heap_.pop();
    return &taken_->current;
  }

  const std::string& path() const { return path_; }
  long records() const { return records_; }
  std::vector<CodeTotal> totals() const { return totals_.list(); }

  // "an original return", "an amended return", or what field 3 holds.
  std::string return_type() const {
    if (records_ == 0) return "no record";
    if (!one_type_) return "return types mixed (field 3 is not the same on every record)";
    if (type_ == "O") return "an original return";
    if (type_ == "A") return "an amended return";
    return "return type \"" + type_ + "\"";
  }

 private:
  struct Run {
    std::FILE* file = nullptr;
    Entry current;
    std::string line;
  };
  struct Later {
    bool operator()(const Run* a, const Run* b) const { return before(b->current, a->current); }
  };

  bool record(const StateRecord& r, std::string& why) {
    const std::string not_state = path_ + " is not a state file: line " + std::to_string(r.line);
    if (r.too_long) {
      why = not_state + " is longer than any record can be (more than " +
            std::to_string(kLongestRecord) + " characters)";
      return false;
    }
    std::string_view text = r.raw;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    if (size_t bad = first_unprintable(text); bad != std::string_view::npos) {
      why = not_state + " holds a character outside printable ASCII (code " +
            std::to_string(unsigned(static_cast<unsigned char>(text[bad]))) + ") at column " +
            std::to_string(bad + 1);
      return false;
    }
    if (!r.complete()) {
      why = not_state + " has " + std::to_string(r.f.size() - 1) + " fields, not " +
            std::to_string(kStateFields);
      return false;
    }
    ++records_;
    totals_.add(r);
    if (records_ == 1)
      type_ = r.f[3];
    else if (r.f[3] != type_)
      one_type_ = false;
    piece_bytes_ += text.size();
    piece_.push_back({key_of(r.f), r.line, std::string(text)});
    if (piece_bytes_ >= kPieceBytes) return spill(why);
    return true;
  }

  // The piece in memory sorted into a temporary file of its own.
  bool spill(std::string& why) {
    std::sort(piece_.begin(), piece_.end(), before);
    Run run;
    run.file = anonymous_file(why);
    if (!run.file) return false;
    runs_.push_back(std::move(run));
    std::FILE* f = runs_.back().file;
    for (const Entry& e : piece_)
      std::fprintf(f, "%s\t%ld\t%s\n", e.key.c_str(), e.line, e.text.c_str());
    if (std::fflush(f) != 0 || std::ferror(f)) {
      why = "cannot write a temporary file: " + std::string(std::strerror(errno));
      return false;
    }
    piece_.clear();
    piece_.shrink_to_fit();
    piece_bytes_ = 0;
    return true;
  }

  // The next entry of a piece's file; false at its end.
  static bool advance(Run& r) {
    char* buf = nullptr;
    size_t cap = 0;
    ssize_t n = ::getline(&buf, &cap, r.file);
    if (n <= 0) {
      std::free(buf);
      return false;
    }
    std::string_view l(buf, size_t(n));
    if (l.back() == '\n') l.remove_suffix(1);
    const size_t t1 = l.find('\t'), t2 = l.find('\t', t1 + 1);
    r.current.key.assign(l.substr(0, t1));
    r.current.line = std::atol(std::string(l.substr(t1 + 1, t2 - t1 - 1)).c_str());
    r.current.text.assign(l.substr(t2 + 1));
    std::free(buf);
    return true;
  }

  std::string path_;
  long records_ = 0;
  std::string type_;
  bool one_type_ = true;
  CodeTotals totals_;
  std::vector<Entry> piece_;
  size_t piece_bytes_ = 0;
  size_t at_ = 0;  // the next entry of a file sorted whole in memory
  std::vector<Run> runs_;
  std::priority_queue<Run*, std::vector<Run*>, Later> heap_;
  Run* taken_ = nullptr;
};

std::string padded(std::string s, size_t width, bool right = false) {
  if (s.size() >= width) return s;
  return right ? std::string(width - s.size(), ' ') + s : s + std::string(width - s.size(), ' ');
}

std::string counted(long n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The records and gallons per schedule and product code, before and after.
void write_totals(const SortedFile& before_file, const SortedFile& after_file, std::ostream& out) {
  struct Pair {
    CodeTotal before, after;
  };
  std::map<std::pair<std::string, std::string>, Pair> codes;
  for (const CodeTotal& t : before_file.totals()) codes[{t.schedule, t.product}].before = t;
  for (const CodeTotal& t : after_file.totals()) codes[{t.schedule, t.product}].after = t;
  out << "\nTotals by schedule and product code\n";
  out << "                    Records                Gallons\n";
  out << "Schedule  Product  before  after          before           after      difference\n";
  for (const auto& [code, p] : codes) {
    out << padded(code_shown(code.first), 10) << padded(code_shown(code.second), 7)
        << padded(std::to_string(p.before.records), 8, true)
        << padded(std::to_string(p.after.records), 7, true)
        << padded(gallons_text(p.before.gallons), 16, true)
        << padded(gallons_text(p.after.gallons), 16, true)
        << padded(gallons_text(p.after.gallons - p.before.gallons), 16, true) << "\n";
  }
}

}  // namespace

Comparison compare_filings(const std::string& old_path, const std::string& new_path,
                           std::ostream& out) {
  Comparison c;
  SortedFile before_file(old_path), after_file(new_path);
  if (!before_file.read(c.why) || !after_file.read(c.why)) {
    c.readable = false;
    return c;
  }
  out << "Comparison of two state files\n";
  out << "Old: " << old_path << " (" << counted(before_file.records(), "record", "records") << ", "
      << before_file.return_type() << ")\n";
  out << "New: " << new_path << " (" << counted(after_file.records(), "record", "records") << ", "
      << after_file.return_type() << ")\n";
  out << "Records are matched on schedule, product and document number (fields 6, 7 and 15),\n"
         "those of one document in the order of their lines. The return type (field 3) and\n"
         "the date stamp (field 35) are not compared.\n\n";

  std::vector<std::string_view> fo, fn;
  const Entry* o = before_file.next();
  const Entry* n = after_file.next();
  while (o || n) {
    const int order = !o ? 1 : !n ? -1 : o->key.compare(n->key);
    if (order < 0) {
      split_state_fields(o->text, fo);
      out << "Removed  old line " << o->line << ": " << described(fo) << "\n";
      ++c.removed;
      o = before_file.next();
      continue;
    }
    if (order > 0) {
      split_state_fields(n->text, fn);
      out << "Added    new line " << n->line << ": " << described(fn) << "\n";
      ++c.added;
      n = after_file.next();
      continue;
    }
    split_state_fields(o->text, fo);
    split_state_fields(n->text, fn);
    bool changed = false;
    for (int i = 1; i <= kStateFields; ++i) {
      if (i == 3 || i == kStateFields || fo[size_t(i)] == fn[size_t(i)]) continue;
      if (!changed)
        out << "Changed  old line " << o->line << ", new line " << n->line << ": " << described(fo)
            << "\n";
      changed = true;
      out << "           field " << i << " (" << state_field_name(i) << "): \"" << fo[size_t(i)]
          << "\" to \"" << fn[size_t(i)] << "\"\n";
    }
    ++(changed ? c.changed : c.same);
    o = before_file.next();
    n = after_file.next();
  }
  if (c.same_records()) out << "No record was added, removed or changed.\n";
  out << "\n"
      << c.added << " added, " << c.removed << " removed, " << c.changed << " changed, " << c.same
      << " the same\n";
  write_totals(before_file, after_file, out);
  return c;
}

int compare_command(const std::string& old_path, const std::string& new_path) {
  Comparison c = compare_filings(old_path, new_path, std::cout);
  std::cout.flush();
  if (!c.readable) {
    std::cerr << "bdsched: " << c.why << std::endl;
    return 2;
  }
  return c.same_records() ? 0 : 1;
}

}  // namespace bdsched
