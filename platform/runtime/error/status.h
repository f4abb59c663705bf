// Outcome codes shared by the whole runtime: `status`, `sqlca`, `int_flag`
// and the numbered error codes. The standard error check that ends a program
// on a negative status is error/check.h.
#pragma once

#include <string>

namespace rt {

using Status = int;  // 0 success, 100 no row, negative an error

struct Sqlca {
  int sqlcode = 0;
  std::string sqlerrm;  // the database's message for the last error
  long sqlerrd2 = 0;    // rows touched by the last insert, update or delete
};

extern Status status;
extern Sqlca sqlca;
extern int int_flag;

constexpr Status kNotFound = 100;

namespace err {
// Codes our runtime gives its own faults; the database's errors are mapped to
// the same numbering by each backend (sql/backend.h).
constexpr Status kSmallIntRange = -1214;  // value too large for a SMALLINT
constexpr Status kIntegerRange = -1215;   // value too large for an INTEGER
constexpr Status kDecimalRange = -1226;   // value exceeds the DECIMAL precision
constexpr Status kBadDate = -1205;        // no valid date
constexpr Status kBadNumber = -1213;      // text is no number
constexpr Status kArithmetic = -1202;     // overflow or division by zero
constexpr Status kSyntax = -201;          // statement the database cannot read
constexpr Status kNoTable = -206;         // table not in the database
constexpr Status kNoColumn = -217;        // column not in any table of the statement
constexpr Status kUnique = -268;          // unique or primary key violated
constexpr Status kNoPermission = -388;    // no right to do this to the table
constexpr Status kReadOnly = -389;        // the database takes no writes (a read-only file)
constexpr Status kConstraint = -390;      // a check, reference or other rule refused the row
constexpr Status kNotNull = -391;         // NULL into a NOT NULL column
constexpr Status kManyRows = -284;        // single-row select found several rows
constexpr Status kLocked = -244;          // row or table locked by another user
constexpr Status kConnect = -908;         // cannot reach or open the database
constexpr Status kConnectionLost = -909;  // connection lost: the statement did not happen
constexpr Status kCommitUnknown = -910;   // connection lost during a commit: outcome unknown
constexpr Status kNoConnection = -349;    // no database is open
constexpr Status kCursorState = -400;     // fetch on a cursor that is not open
constexpr Status kFile = -1800;           // report or log file cannot be written
constexpr Status kNullValue = -3003;      // a NULL read as a number or a date (get(), number())
constexpr Status kUnexpected = -3004;     // an exception that reached a program's entry
constexpr Status kOther = -1;             // any other error of the database
}  // namespace err

}  // namespace rt
