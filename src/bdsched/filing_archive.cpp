// The archive of filings: its folder, the names of its copies and their
// sequence numbers, the copy of a run's state file as it is written, and
// the copy of a file a run is about to replace.
//
// Sequence numbers are counted per period over every copy in the folder,
// whatever its type. Choosing the next one and taking its name happen under
// a lock of the folder (flock), so that two runs at once never choose the
// same; the name itself is taken without replacing a file all the same.
#include "bdsched/filing_archive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "bdsched/filing_register.h"
#include "bdsched/state_records.h"
#include "file/blocks.h"

namespace bdsched {
namespace {

namespace fs = std::filesystem;

// "2026-11-": the start of every copy's name of a period.
std::string period_prefix(const rt::Date& enddate) {
  char buf[16];
  if (enddate.is_null()) return "0000-00-";
  std::snprintf(buf, sizeof buf, "%04d-%02d-", enddate.get().year(), enddate.get().month());
  return buf;
}

// The highest sequence number among the copies of the period in `folder`:
// names of the prefix, one letter, "-" and digits.
int last_sequence(const std::string& folder, const std::string& prefix) {
  int last = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.size() < prefix.size() + 3 || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (name[prefix.size() + 1] != '-') continue;
    const std::string digits = name.substr(prefix.size() + 2);
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
      continue;
    last = std::max(last, std::atoi(digits.c_str()));
  }
  return last;
}

// The folder locked against another run choosing a number at the same time,
// for the life of the object. A folder that cannot be locked (a file system
// without locks) is used unlocked: names are still never taken twice.
class FolderLock {
 public:
  explicit FolderLock(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // lets go of the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

}  // namespace

std::string archive_folder() {
  if (const char* a = std::getenv("FILING_ARCHIVE"); a && *a) return a;
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/filings";
  return "";
}

bool prepare_archive(const std::string& folder, std::string& why) {
  if (folder.empty()) {
    why = "no archive folder: neither FILING_ARCHIVE nor HOME is set";
    return false;
  }
  // Each missing folder from the top down, private to this user.
  fs::path path = fs::path(folder).lexically_normal();
  fs::path at;
  for (const fs::path& part : path) {
    at /= part;
    struct stat st;
    if (::stat(at.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) {
        why = "cannot make the archive folder " + folder + ": " + std::strerror(ENOTDIR);
        return false;
      }
      continue;
    }
    if (errno != ENOENT || (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST)) {
      why = "cannot make the archive folder " + folder + ": " + std::strerror(errno);
      return false;
    }
  }
  // A file can be made there (and is dropped again at once).
  rt::ReplacementFile probe;
  std::string reason;
  if (!probe.open_new(folder, reason)) {
    why = "cannot write into the archive folder " + folder + ": " + reason;
    return false;
  }
  return true;
}

std::string archive_name(const rt::Date& enddate, char type, int sequence) {
  return period_prefix(enddate) + type + "-" + std::to_string(sequence);
}

bool ArchiveCopy::open(const std::string& folder, std::string& why) {
  folder_ = folder;
  digest_.reset();
  hex_.clear();
  size_ = written_back_ = 0;
  return file_.open_new(folder, why);
}

bool ArchiveCopy::write(std::string_view bytes) {
  digest_.update(bytes);
  size_ += static_cast<long long>(bytes.size());
  if (!file_.write(bytes)) return false;
  // The copy goes to disk as it is written, beside the run, so that keeping
  // it waits for its last blocks alone.
  if (size_ - written_back_ >= kWriteBack) {
    written_back_ = size_;
    return file_.start_write_back();
  }
  return true;
}

bool ArchiveCopy::keep(const rt::Date& enddate, char type, std::string& kept, std::string& why) {
  const std::string prefix = period_prefix(enddate);
  FolderLock lock(folder_);
  const int first = last_sequence(folder_, prefix) + 1;
  std::string as;
  if (!file_.commit_new([&](int n) { return prefix + type + "-" + std::to_string(n); }, first, as,
                        why))
    return false;
  std::error_code ec;
  fs::path full = fs::absolute(as, ec);
  kept = ec ? as : full.lexically_normal().string();
  return true;
}

std::string ArchiveCopy::sha256() {
  if (hex_.empty()) hex_ = digest_.hex();
  return hex_;
}

Replaced archive_replaced_file(const std::string& path, const std::string& folder,
                               const rt::Date& enddate) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  std::string hex, why;
  long long size = 0;
  if (!rt::sha256_of_file(path, hex, size, why))
    return {false, "", "cannot read " + path + " to keep a copy before it is replaced: " + why};
  if (on_register(hex)) return {};

  // Named by what its first record says it is.
  rt::Date period = enddate;
  char type = 'X';
  {
    StateRecords records;
    std::string ignored;
    if (records.open(path, ignored))
      if (const StateRecord* r = records.next(); r && r->complete()) {
        if (auto d = state_date(r->f[5])) period = rt::Date(*d);
        if (r->f[3] == "O" || r->f[3] == "A") type = r->f[3][0];
      }
  }
  ArchiveCopy copy;
  if (!copy.open(folder, why))
    return {false, "", "cannot write into the archive folder " + folder + ": " + why};
  if (!rt::read_blocks(
          path, [&](std::string_view b) { copy.write(b); }, why))
    return {false, "", "cannot read " + path + ": " + why};
  std::string kept;
  if (!copy.keep(period, type, kept, why))
    return {false, "", "cannot keep a copy of " + path + " in " + folder + ": " + why};
  return {true, kept, ""};
}

}  // namespace bdsched
