// Entries of three numbers sorted in memory that does not grow with their
// count: they are gathered a chunk at a time, each chunk sorted and, when
// there is more than one, written to a temporary file as a sorted run; the
// runs are then merged as they are read back. The check of a state file
// sorts its records' fingerprints with it to find a document entered twice,
// however long the file.
//
//   SpilledSort s;
//   s.add({fingerprint, line, document}) ...;
//   for (SpilledSort::Entry e; s.next(e);) ...             // ascending, once
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace bdsched {

class SpilledSort {
 public:
  struct Entry {
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    std::uint64_t c = 0;  // carried along, and last in the order
    bool operator<(const Entry& o) const {
      return a != o.a ? a < o.a : b != o.b ? b < o.b : c < o.c;
    }
    bool operator==(const Entry& o) const = default;
  };

  // `chunk`: the entries held in memory at most (24 bytes each).
  explicit SpilledSort(size_t chunk = size_t(1) << 17);
  ~SpilledSort();
  SpilledSort(const SpilledSort&) = delete;
  SpilledSort& operator=(const SpilledSort&) = delete;

  void add(const Entry& e);
  // The next entry in ascending order (by a, then b, then c); false after
  // the last. The first call ends the adding: the entries are read once.
  // Without room in a temporary file the entries stay in memory, and are
  // sorted all the same.
  bool next(Entry& e);
  long long size() const { return count_; }

 private:
  class Merge;
  void spill();
  void start_reading();

  size_t chunk_;
  std::vector<Entry> held_;
  std::FILE* file_ = nullptr;  // the runs, one after the other
  struct Run {
    long long offset = 0;
    long long length = 0;  // entries
  };
  std::vector<Run> runs_;
  long long end_ = 0;  // of the runs in the file
  long long count_ = 0;
  bool spill_failed_ = false;
  bool reading_ = false;
  std::unique_ptr<Merge> merge_;  // the runs' entries as they are read
  size_t held_at_ = 0;            // the entries held in memory, read so far
  bool have_run_entry_ = false;
  Entry run_entry_;
};

}  // namespace bdsched
