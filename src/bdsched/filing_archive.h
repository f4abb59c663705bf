// The archive of filings: a copy of every state file a run writes, and of
// every file a run is about to replace that the register of filings does not
// know (a file from before the register, or one written by hand), so that no
// run can destroy a return. The copies go into the folder FILING_ARCHIVE
// names (default $HOME/filings, made mode 0700 when missing), each under a
// name of its own that no later copy takes:
//
//   2026-11-O-1    the period's year and month, the return type (O original,
//   2026-11-A-2    A amended, X a file whose records name none), and the
//   2026-12-O-1    period's sequence number: ls lists them by period
//
//   ArchiveCopy copy;
//   if (!copy.open(folder, why)) ...;          // before the state file is touched
//   copy.write(bytes); ...                     // the state file's bytes as written
//   if (!copy.keep(enddate, 'A', kept, why)) ...;
//
// Each copy is written under a temporary name and takes its own only when
// complete, never replacing a file; two runs at once take two numbers.
#pragma once

#include <string>
#include <string_view>

#include "file/replacement.h"
#include "file/sha256.h"
#include "value/value.h"

namespace bdsched {

// The archive folder: FILING_ARCHIVE when set and not empty, else
// $HOME/filings; "" when neither can be had (no HOME).
std::string archive_folder();

// Makes `folder` (and any folder missing above it) mode 0700 when missing,
// and checks that a file can be made in it. False with the reason, said as
// "cannot make the archive folder ...: ..." or "cannot write into ...".
[[nodiscard]] bool prepare_archive(const std::string& folder, std::string& why);

// The name of copy `sequence` of a return: "2026-11-O-1"; a period with no
// end date is "0000-00".
std::string archive_name(const rt::Date& enddate, char type, int sequence);

class ArchiveCopy {
 public:
  // The temporary file in `folder`; false with the system's reason.
  [[nodiscard]] bool open(const std::string& folder, std::string& why);
  bool is_open() const { return file_.is_open(); }
  // Appends bytes of the copy; they go into its digest too. False once a
  // write has failed (keep() then says why).
  bool write(std::string_view bytes);
  // Gives the copy the next sequence number of its period and its name;
  // `kept` gets its absolute path. False, with the reason, when it cannot
  // be kept: the folder then holds no part of it.
  [[nodiscard]] bool keep(const rt::Date& enddate, char type, std::string& kept, std::string& why);
  // Drops the copy.
  void abandon() { file_.abandon(); }

  // The SHA-256 and the size of the bytes written.
  std::string sha256();
  long long size() const { return size_; }

 private:
  rt::ReplacementFile file_;
  std::string folder_;
  rt::Sha256 digest_;
  std::string hex_;
  long long size_ = 0;
  long long written_back_ = 0;                      // bytes sent on their way to disk
  static constexpr long long kWriteBack = 8 << 20;  // how many at a time
};

// What archive_replaced_file() did.
struct Replaced {
  bool ok = true;    // false: the file needed a copy that could not be made (why)
  std::string kept;  // the copy's path; "" when the file needed none
  std::string why;
};

// Before a run replaces the file at `path`: when it is a regular file whose
// SHA-256 is on no row of the register, copies it into `folder`, named by
// the period and return type its first record gives (else the run's period,
// `enddate`, and type X). A file that is missing, no regular file, or on the
// register needs no copy.
Replaced archive_replaced_file(const std::string& path, const std::string& folder,
                               const rt::Date& enddate);

}  // namespace bdsched
