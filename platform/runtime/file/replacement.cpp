// Replacement files: a private temporary name beside the path, the path's
// mode given to it, flushed to disk and renamed over the path.
#include "file/replacement.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "error/check.h"
#include "error/signals.h"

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

}  // namespace

bool ReplacementFile::open(const std::string& path, std::string& why) {
  abandon();
  path_ = path;
  error_ = 0;
  target_ = link_target(path);
  struct stat st;
  const bool exists = ::stat(target_.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    why = std::strerror(EISDIR);
    return false;
  }
  int fd;
  if (exists && !S_ISREG(st.st_mode)) {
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

std::string ReplacementFile::write_error() const {
  return error_ ? std::strerror(error_) : "";
}

bool ReplacementFile::commit(std::string& why) {
  if (!file_) {
    why = std::strerror(EBADF);
    abandon();
    return false;
  }
  int error = close_synced();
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
  temp_ = (dir.empty() ? "" : dir + "/") + "." + base.substr(0, 200) + ".XXXXXX";
  fd = ::mkostemp(temp_.data(), O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    temp_.clear();
    return false;
  }
  cleanup_ = add_cleanup([t = temp_] { ::unlink(t.c_str()); });
  signal_slot_ = remove_at_signal(temp_);
  return true;
}

int ReplacementFile::close_synced() {
  int error = error_;
  if (!error && std::fflush(file_) != 0) error = errno;
  if (!error && std::ferror(file_)) error = EIO;
  // A device or a pipe written in place may not sync; a file must.
  if (!error && ::fsync(::fileno(file_)) != 0 && !(temp_.empty() && errno == EINVAL)) error = errno;
  std::FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0 && !error) error = errno;
  return error;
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
  if (!file_ || temp_.empty()) {
    why = std::strerror(EBADF);
    abandon();
    return false;
  }
  int error = close_synced();
  const std::string dir = fs::path(temp_).parent_path().string();
  // A name that another program holds, or takes first, is passed over. A
  // file system without a rename that refuses to replace takes a hard
  // link, which refuses it too.
  for (int n = first; !error; ++n) {
    if (n - first > 1000000) {
      error = EEXIST;
      break;
    }
    std::string to = (dir.empty() ? "" : dir + "/") + name_for(n);
    int rc = ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
    if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
      rc = ::link(temp_.c_str(), to.c_str());
      if (rc == 0) ::unlink(temp_.c_str());
    }
    if (rc == 0) {
      kept = to;
      break;
    }
    if (errno != EEXIST) error = errno;
  }
  if (error) {
    why = std::strerror(error);
    abandon();
    return false;
  }
  sync_folder(kept);
  temp_.clear();
  forget();
  return true;
}

void ReplacementFile::abandon() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  forget();
}

void ReplacementFile::forget() {
  if (cleanup_) remove_cleanup(cleanup_);
  cleanup_ = 0;
  forget_at_signal(signal_slot_);
  signal_slot_ = -1;
}

}  // namespace rt
