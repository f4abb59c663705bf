// `bdsched --filings [--period MM/YYYY]`: the register of filings as a
// table, newest first: when and by whom each return was filed, its period,
// type, records, errors, exceptions and gallons, the state file and its
// archive copy, and whether the file at the path is still the one filed
// ("as filed", "changed since", "missing").
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "value/value.h"

namespace bdsched {

// The month a --period of "MM/YYYY" names (its first day); "" or what is
// wrong with the text.
std::string take_period(std::string_view text, rt::Date& month);

// The table of the register's rows (of the month, when given) on `out`.
// False when the database has no register (said on `err`).
bool write_filings(const std::optional<rt::Date>& month, std::ostream& out, std::ostream& err);

// Connects, writes the table on standard output and gives back the exit
// status: 0, or 1 when the database fails or holds no register.
int filings_command(const std::optional<rt::Date>& month);

}  // namespace bdsched
