// The sort of entries in bounded memory: sorted runs in an anonymous
// temporary file, merged with a heap of the runs' next entries, each run read
// through a small buffer. More runs than one merge takes are merged in
// groups into longer runs first.
#include "bdsched/spilled_sort.h"

#include <unistd.h>

#include <algorithm>
#include <queue>

namespace bdsched {
namespace {

// Runs merged at once, and the entries each run is read by.
constexpr size_t kWays = 64;
constexpr size_t kReadEntries = 1024;

bool write_all(int fd, const void* data, size_t size, long long offset) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = ::pwrite(fd, p, size, offset);
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
    offset += n;
  }
  return true;
}

// One run read back in order.
class RunReader {
 public:
  RunReader(int fd, long long offset, long long length) : fd_(fd), offset_(offset), left_(length) {}
  // The next entry; false at the run's end.
  bool next(SpilledSort::Entry& e) {
    if (at_ == buffer_.size()) {
      if (left_ == 0) return false;
      const size_t n = size_t(std::min<long long>(left_, kReadEntries));
      buffer_.resize(n);
      const size_t bytes = n * sizeof(SpilledSort::Entry);
      size_t got = 0;
      while (got < bytes) {
        ssize_t r = ::pread(fd_, reinterpret_cast<char*>(buffer_.data()) + got, bytes - got,
                            offset_ + (long long)got);
        if (r <= 0) {
          // A file that cannot be read back ends the run.
          left_ = 0;
          buffer_.clear();
          at_ = 0;
          return false;
        }
        got += size_t(r);
      }
      offset_ += (long long)bytes;
      left_ -= (long long)n;
      at_ = 0;
    }
    e = buffer_[at_++];
    return true;
  }

 private:
  int fd_;
  long long offset_;
  long long left_;
  std::vector<SpilledSort::Entry> buffer_;
  size_t at_ = 0;
};

}  // namespace

// Runs merged in order, one entry at a time.
class SpilledSort::Merge {
 public:
  Merge(int fd, const std::vector<Run>& runs) {
    readers_.reserve(runs.size());
    for (const Run& r : runs) readers_.emplace_back(fd, r.offset, r.length);
    for (size_t i = 0; i < readers_.size(); ++i) {
      Entry e;
      if (readers_[i].next(e)) heads_.push({e, i});
    }
  }
  bool next(Entry& e) {
    if (heads_.empty()) return false;
    size_t i;
    std::tie(e, i) = heads_.top();
    heads_.pop();
    Entry n;
    if (readers_[i].next(n)) heads_.push({n, i});
    return true;
  }

 private:
  using Head = std::pair<Entry, size_t>;
  struct Later {
    bool operator()(const Head& x, const Head& y) const { return y.first < x.first; }
  };
  std::vector<RunReader> readers_;
  std::priority_queue<Head, std::vector<Head>, Later> heads_;
};

SpilledSort::SpilledSort(size_t chunk) : chunk_(std::max<size_t>(chunk, 2)) {}

SpilledSort::~SpilledSort() {
  merge_.reset();
  if (file_) std::fclose(file_);
}

void SpilledSort::add(const Entry& e) {
  if (reading_) return;
  held_.push_back(e);
  ++count_;
  if (held_.size() >= chunk_ && !spill_failed_) spill();
}

void SpilledSort::spill() {
  if (!file_) file_ = std::tmpfile();
  std::sort(held_.begin(), held_.end());
  if (!file_ || !write_all(::fileno(file_), held_.data(), held_.size() * sizeof(Entry), end_)) {
    // No room for the runs: the entries stay in memory (and are merged at
    // the end with the runs already written).
    spill_failed_ = true;
    return;
  }
  runs_.push_back({end_, (long long)held_.size()});
  end_ += (long long)(held_.size() * sizeof(Entry));
  held_.clear();
}

void SpilledSort::start_reading() {
  reading_ = true;
  if (!runs_.empty() && !held_.empty() && !spill_failed_) spill();
  std::sort(held_.begin(), held_.end());
  if (runs_.empty()) return;
  const int fd = ::fileno(file_);
  // Groups of runs merged into longer ones until one merge takes them all.
  while (runs_.size() > kWays) {
    std::vector<Run> longer;
    for (size_t from = 0; from < runs_.size(); from += kWays) {
      std::vector<Run> group(runs_.begin() + long(from),
                             runs_.begin() + long(std::min(runs_.size(), from + kWays)));
      Merge m(fd, group);
      Run run{end_, 0};
      std::vector<Entry> out;
      out.reserve(kReadEntries);
      bool ok = true;
      auto flush = [&] {
        ok = ok && write_all(fd, out.data(), out.size() * sizeof(Entry), end_);
        end_ += (long long)(out.size() * sizeof(Entry));
        out.clear();
      };
      for (Entry e; m.next(e);) {
        out.push_back(e);
        ++run.length;
        if (out.size() == kReadEntries) flush();
      }
      flush();
      if (!ok) run.length = 0;  // what cannot be written is lost to the merge
      longer.push_back(run);
    }
    runs_.swap(longer);
  }
  merge_ = std::make_unique<Merge>(fd, runs_);
  have_run_entry_ = merge_->next(run_entry_);
}

bool SpilledSort::next(Entry& e) {
  if (!reading_) start_reading();
  // The runs' entries and those held in memory, merged.
  const bool held_left = held_at_ < held_.size();
  if (have_run_entry_ && (!held_left || !(held_[held_at_] < run_entry_))) {
    e = run_entry_;
    have_run_entry_ = merge_->next(run_entry_);
    return true;
  }
  if (!held_left) return false;
  e = held_[held_at_++];
  return true;
}

}  // namespace bdsched
