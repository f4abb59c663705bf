// The comparison of two filings: any two state files (two archive copies, a
// return and its amendment) read as the check reads them, their records
// matched on schedule, product and document number (fields 6, 7 and 15; a
// document that appears more than once in a file is matched in the order
// of its lines), and a report of the records added, removed and changed,
// with the fields that changed, then the records and gallons per schedule
// and product code before and after, and the difference.
//
//   Comparison c = compare_filings(old_path, new_path, std::cout);
//   if (!c.readable) ...c.why...;           // a file that is no state file
//   c.same_records()                        // nothing added, removed or changed
//
// The return type (field 3) and the date stamp (field 35) are not compared:
// an amended return differs from its original in both on every record.
//
// Each file is sorted by its records' keys in pieces of a few megabytes,
// the pieces kept in temporary files and merged as they are read, so that a
// month of any size is compared in the same memory.
#pragma once

#include <iosfwd>
#include <string>

namespace bdsched {

struct Comparison {
  bool readable = true;  // false: one of the files cannot be read or is no state file
  std::string why;       // which, and why, in one line
  long added = 0, removed = 0, changed = 0, same = 0;

  bool same_records() const { return readable && added == 0 && removed == 0 && changed == 0; }
};

// Compares the two files and writes the report to `out` as it is made;
// nothing is written when either file cannot be read or is no state file.
Comparison compare_filings(const std::string& old_path, const std::string& new_path,
                           std::ostream& out);

// `bdsched --compare OLD NEW`: the report on standard output. Gives back
// the exit status: 0 when the files hold the same records, 1 when they
// differ, 2 when either cannot be read or is no state file (one line on
// standard error).
int compare_command(const std::string& old_path, const std::string& new_path);

}  // namespace bdsched
