// A file that takes the place of another only once it is complete.
//
//   rt::ReplacementFile f;
//   std::string why;
//   if (!f.open("/home/clerk/blender", why)) ...;   // unnamed, in /home/clerk
//   f.write(text);
//   if (!f.commit(why)) ...;                         // flushed to disk, renamed over
//
// Until commit() succeeds the path keeps what it held (last month's filing,
// or nothing), whatever happens to the run: a full disk, a lost database, an
// error stop, a kill. The temporary file has no name while it is written
// where the file system allows it (file/temporary.h), so that nothing of it
// stays behind whatever ends the run; commit() names it, beside the path,
// only for the moment of the rename. Elsewhere it is named
// ".blender.<process>-<machine>.XXXXXX" beside the path from the start.
// Either name is removed when the object goes without a commit, by the
// standard error check's clean-ups when the program stops on an error, and
// by the handlers of SIGTERM, SIGHUP and SIGINT (rt::remove_at_signal); one
// that a kill no program can catch (SIGKILL, a power cut) leaves behind is
// removed by the next open() beside the same path, once its process no
// longer runs.
//
// The new file gets the mode, owner and group of the file it replaces, as
// writing into that file would have kept them (the owner and group only
// where this user may give them), or, for a new file, the mode the umask
// leaves of 0666, as creating it would have given. A path that is a symbolic
// link replaces the file the link points to and keeps the link. A path that
// is no regular file (a device such as /dev/stdout, a named pipe), or that
// reaches a file without a name (an unnamed temporary file, as
// /proc/self/fd/N), cannot be replaced by renaming and is written in place.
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
  // Starts writing to disk what was written so far, without waiting for
  // it: a large file written so, a block at a time, has little left for
  // commit() to wait for. False once a write has failed.
  bool start_write_back();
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
  // Writes out what is buffered and flushes it to disk: 0, or the errno of
  // the first step that failed.
  int sync_buffered();
  // Closes the file: 0, or errno.
  int close_file();
  // The temporary file made in `dir` for `base`: an unnamed one, or a named
  // one registered for removal. The stale temporaries of `base` there go
  // first.
  bool make_temp(const std::string& dir, const std::string& base, int& fd, std::string& why);
  // Names the unnamed file temp_, a new name beside the path registered for
  // removal: 0, or errno.
  int name_unnamed();
  // Registers temp_ with the clean-ups and the signal handlers.
  void hold_name();

  std::FILE* file_ = nullptr;
  std::string path_;      // as given
  std::string target_;    // the file renamed over (a link's target)
  std::string folder_;    // where the temporary file is made
  std::string prefix_;    // a temporary name without its random part
  std::string temp_;      // the temporary file's name; "" when it has none
  bool unnamed_ = false;  // the file has no name yet; else, with no temp_, written in place
  int cleanup_ = 0;       // the error check's clean-up that removes temp_
  int signal_slot_ = -1;  // and its entry among the files a signal removes
  int error_ = 0;         // errno of the first failed write
};

}  // namespace rt
