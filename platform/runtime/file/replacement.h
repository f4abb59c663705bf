// A file that takes the place of another only once it is complete.
//
//   rt::ReplacementFile f;
//   std::string why;
//   if (!f.open("/home/clerk/blender", why)) ...;   // ".blender.XXXXXX" beside it
//   f.write(text);
//   if (!f.commit(why)) ...;                         // flushed to disk, renamed over
//
// Until commit() succeeds the path keeps what it held (last month's filing,
// or nothing), whatever happens to the run: a full disk, a lost database, an
// error stop, a kill. The temporary file is removed when the object goes
// without a commit, by the standard error check's clean-ups when the
// program stops on an error, and by the handlers of SIGTERM, SIGHUP and
// SIGINT (rt::remove_at_signal); only a kill that no program can catch
// (SIGKILL, a power cut) can leave it behind, under its dotted name.
//
// The new file gets the mode, owner and group of the file it replaces, as
// writing into that file would have kept them (the owner and group only
// where this user may give them), or, for a new file, the mode the umask
// leaves of 0666, as creating it would have given. A path that is a symbolic
// link replaces the file the link points to and keeps the link. A path that
// is no regular file (a device such as /dev/stdout, a named pipe) cannot be
// replaced by renaming and is written in place.
//
// A file that must never take the place of another (an archive copy) is
// opened with open_new() in its folder and takes, with commit_new(), the
// first of a row of names that no file holds:
//
//   if (!f.open_new("/home/clerk/filings", why)) ...;
//   f.write(text);
//   if (!f.commit_new([](int n) { return "2026-11-O-" + std::to_string(n); }, 1, kept, why)) ...;
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace rt {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile() { abandon(); }

  // Creates the temporary file beside `path`. False, with the system's
  // reason in `why` ("Permission denied"), when it cannot be made; a file
  // that is open already is abandoned first.
  [[nodiscard]] bool open(const std::string& path, std::string& why);
  bool is_open() const { return file_ != nullptr; }
  // Appends to the file (buffered). False once any write has failed; the
  // first failure's reason is kept for commit(), which then fails with it.
  bool write(std::string_view text);
  // The reason of the first failed write; "" when none failed.
  std::string write_error() const;
  // The path given to open().
  const std::string& path() const { return path_; }

  // Writes out what is buffered, flushes it to disk and renames the file
  // over the path. False, with the reason, when any step fails: the path
  // then keeps what it held and the temporary file is gone. Either way the
  // object is closed afterwards.
  [[nodiscard]] bool commit(std::string& why);
  // Closes and removes the temporary file; the path keeps what it held.
  void abandon();

  // Creates the temporary file in `folder`, for a file that is to take a
  // name there that no file holds yet; it gets the mode the umask leaves of
  // 0666. False, with the system's reason, when it cannot be made.
  [[nodiscard]] bool open_new(const std::string& folder, std::string& why);
  // As commit(), but the file takes the first name of name_for(first),
  // name_for(first + 1), ... (names in the folder of open_new()) that no
  // file holds, and never replaces one, even when another program takes
  // names in the folder at the same moment. `kept` gets its path.
  [[nodiscard]] bool commit_new(const std::function<std::string(int)>& name_for, int first,
                                std::string& kept, std::string& why);

 private:
  void forget();
  // Writes out what is buffered, flushes it to disk and closes the file:
  // 0, or the errno of the first step that failed.
  int close_synced();
  // The temporary file made in `dir` for `base`, registered for removal.
  bool make_temp(const std::string& dir, const std::string& base, int& fd, std::string& why);

  std::FILE* file_ = nullptr;
  std::string path_;      // as given
  std::string target_;    // the file renamed over (a link's target)
  std::string temp_;      // "" when writing in place
  int cleanup_ = 0;       // the error check's clean-up that removes temp_
  int signal_slot_ = -1;  // and its entry among the files a signal removes
  int error_ = 0;         // errno of the first failed write
};

}  // namespace rt
