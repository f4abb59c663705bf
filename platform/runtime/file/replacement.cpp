// Replacement files: a private temporary file beside the path, unnamed where
// the file system allows it, the path's mode given to it, flushed to disk,
// then named and renamed over the path.
#include "file/replacement.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "error/check.h"
#include "error/signals.h"
#include "file/temporary.h"

namespace rt {
namespace {

namespace fs = std::filesystem;

// The file a path names, through any symbolic links; a dangling link names
// the file it would point to.
std::string link_target(const std::string& path) {
  fs::path p = path;
  for (int hops = 0; hops < 40; ++hops) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
    fs::path to = fs::read_symlink(p, ec);
    if (ec) break;
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return p.string();
}

mode_t new_file_mode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The folder's entry for the rename reaches the disk too; a folder that
// cannot be synced (some network file systems) still holds the new file.
void sync_folder(const std::string& file) {
  std::string dir = fs::path(file).parent_path().string();
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  (void)::fsync(fd);
  ::close(fd);
}

// This machine in a temporary name: the host name's letters and digits, so
// that a folder shared between machines tells whose process a name is.
const std::string& machine_tag() {
  static const std::string tag = [] {
    char host[256] = {};
    std::string t;
    if (::gethostname(host, sizeof host - 1) == 0)
      for (const char* c = host; *c && t.size() < 16; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c))) t += *c;
    return t.empty() ? std::string("host") : t;
  }();
  return tag;
}

constexpr size_t kRandomChars = 6;

// The process that the temporary name `name` of prefix `own` (of any
// process: "." + base + ".") belongs to: the number in
// "<own><pid>-<machine>.<6 random characters>", or 0 for another name.
long owner_of(std::string_view name, std::string_view own) {
  if (name.substr(0, own.size()) != own) return 0;
  name.remove_prefix(own.size());
  long pid = 0;
  size_t i = 0;
  for (; i < name.size() && i < 10 && std::isdigit(static_cast<unsigned char>(name[i])); ++i)
    pid = pid * 10 + (name[i] - '0');
  if (i == 0 || name.substr(i, 1) != "-") return 0;
  name.remove_prefix(i + 1);
  const std::string& m = machine_tag();
  if (name.substr(0, m.size()) != m || name.size() != m.size() + 1 + kRandomChars ||
      name[m.size()] != '.')
    return 0;
  for (char c : name.substr(m.size() + 1))
    if (!std::isalnum(static_cast<unsigned char>(c))) return 0;
  return pid;
}

}  // namespace

bool ReplacementFile::open(const std::string& path, std::string& why) {
  abandon();
  path_ = path;
  error_ = 0;
  // A file without a name (through /proc/self/fd) is its descriptor's only.
  target_ = names_unnamed_file(path) ? path : link_target(path);
  struct stat st;
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    why = std::strerror(EISDIR);
    return false;
  }
  int fd;
  if (exists && (!S_ISREG(st.st_mode) || st.st_nlink == 0)) {
    fd = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0) {
      why = std::strerror(errno);
      return false;
    }
  } else {
    fs::path t = target_;
    if (!make_temp(t.parent_path().string(), t.filename().string(), fd, why)) return false;
    if (exists) {
      // As the file's owner nothing changes; as someone else the new file
      // keeps the group where this user may give it.
      if (::fchown(fd, st.st_uid, st.st_gid) != 0 && ::fchown(fd, ::geteuid(), st.st_gid) != 0) {
        // Neither could be given: the new file keeps this user's own group.
      }
    }
    if (::fchmod(fd, exists ? st.st_mode & 07777 : new_file_mode()) != 0) {
      why = std::strerror(errno);
      ::close(fd);
      abandon();
      return false;
    }
  }
  file_ = ::fdopen(fd, "w");
  if (!file_) {
    why = std::strerror(errno);
    ::close(fd);
    abandon();
    return false;
  }
  return true;
}

bool ReplacementFile::write(std::string_view text) {
  if (!file_ || error_) return false;
  if (std::fwrite(text.data(), 1, text.size(), file_) == text.size()) return true;
  error_ = errno ? errno : EIO;
  return false;
}

bool ReplacementFile::start_write_back() {
  if (!file_ || error_) return false;
  if (std::fflush(file_) != 0) {
    error_ = errno ? errno : EIO;
    return false;
  }
  // A file system that cannot (or a device) is synced at the commit alone.
  (void)::sync_file_range(::fileno(file_), 0, 0, SYNC_FILE_RANGE_WRITE);
  return true;
}

std::string ReplacementFile::write_error() const {
  return error_ ? std::strerror(error_) : "";
}

bool ReplacementFile::commit(std::string& why) {
  if (!file_) {
    why = std::strerror(EBADF);
    abandon();
    return false;
  }
  int error = sync_buffered();
  if (!error && unnamed_) error = name_unnamed();
  if (int closed = close_file(); !error) error = closed;
  if (!error && !temp_.empty() && ::rename(temp_.c_str(), target_.c_str()) != 0) error = errno;
  if (error) {
    why = std::strerror(error);
    abandon();
    return false;
  }
  if (!temp_.empty()) sync_folder(target_);
  temp_.clear();
  forget();
  return true;
}

bool ReplacementFile::make_temp(const std::string& dir, const std::string& base, int& fd,
                                std::string& why) {
  folder_ = dir;
  // Appended, not "." + ...: g++ 12 at -O3 reports a false -Wrestrict there.
  const std::string own = std::string(".").append(base, 0, 200).append(".");
  prefix_ =
      (dir.empty() ? "" : dir + "/") + own + std::to_string(::getpid()) + "-" + machine_tag() + ".";
  remove_stale(dir, [&own](std::string_view name) { return owner_of(name, own); });
  fd = open_unnamed(dir, 0600);
  if (fd >= 0) {
    unnamed_ = true;
    return true;
  }
  temp_ = prefix_ + std::string(kRandomChars, 'X');
  fd = ::mkostemp(temp_.data(), O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    temp_.clear();
    return false;
  }
  hold_name();
  return true;
}

int ReplacementFile::name_unnamed() {
  for (int tries = 0; tries < 100; ++tries) {
    std::string name = prefix_ + random_name_chars(kRandomChars);
    if (link_unnamed(::fileno(file_), name)) {
      temp_ = name;
      unnamed_ = false;
      hold_name();
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

void ReplacementFile::hold_name() {
  cleanup_ = add_cleanup([t = temp_] { ::unlink(t.c_str()); });
  signal_slot_ = remove_at_signal(temp_);
}

int ReplacementFile::sync_buffered() {
  int error = error_;
  if (!error && std::fflush(file_) != 0) error = errno;
  if (!error && std::ferror(file_)) error = EIO;
  // A device or a pipe written in place may not sync; a file must.
  const bool in_place = temp_.empty() && !unnamed_;
  if (!error && ::fsync(::fileno(file_)) != 0 && !(in_place && errno == EINVAL)) error = errno;
  return error;
}

int ReplacementFile::close_file() {
  std::FILE* f = file_;
  file_ = nullptr;
  return std::fclose(f) != 0 ? errno : 0;
}

bool ReplacementFile::open_new(const std::string& folder, std::string& why) {
  abandon();
  path_ = folder;
  target_.clear();
  error_ = 0;
  int fd;
  if (!make_temp(folder, "new", fd, why)) return false;
  if (::fchmod(fd, new_file_mode()) != 0 || !(file_ = ::fdopen(fd, "w"))) {
    why = std::strerror(errno);
    ::close(fd);
    abandon();
    return false;
  }
  return true;
}

bool ReplacementFile::commit_new(const std::function<std::string(int)>& name_for, int first,
                                 std::string& kept, std::string& why) {
  if (!file_ || (temp_.empty() && !unnamed_)) {
    why = std::strerror(EBADF);
    abandon();
    return false;
  }
  int error = sync_buffered();
  const std::string& dir = folder_;
  // A name that another program holds, or takes first, is passed over. An
  // unnamed file takes its name with a link, which refuses a name held; a
  // named one with a rename that refuses to replace, or, on a file system
  // without it, a hard link.
  for (int n = first; !error; ++n) {
    if (n - first > 1000000) {
      error = EEXIST;
      break;
    }
    std::string to = (dir.empty() ? "" : dir + "/") + name_for(n);
    int rc;
    if (unnamed_) {
      rc = link_unnamed(::fileno(file_), to) ? 0 : -1;
    } else {
      rc = ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
      if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
        rc = ::link(temp_.c_str(), to.c_str());
        if (rc == 0) ::unlink(temp_.c_str());
      }
    }
    if (rc == 0) {
      kept = to;
      break;
    }
    if (errno != EEXIST) error = errno;
  }
  const bool named = !error;
  if (int closed = close_file(); !error) error = closed;
  if (error) {
    // Closed badly after it took its name: the copy may be incomplete.
    if (named) ::unlink(kept.c_str());
    why = std::strerror(error);
    abandon();
    return false;
  }
  sync_folder(kept);
  temp_.clear();
  unnamed_ = false;
  forget();
  return true;
}

void ReplacementFile::abandon() {
  if (file_) std::fclose(file_);  // an unnamed file is gone with it
  file_ = nullptr;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  unnamed_ = false;
  forget();
}

void ReplacementFile::forget() {
  if (cleanup_) remove_cleanup(cleanup_);
  cleanup_ = 0;
  forget_at_signal(signal_slot_);
  signal_slot_ = -1;
}

}  // namespace rt
