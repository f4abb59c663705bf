// A report line as the printer puts it on paper, for the pager and for the
// PDF of a report: the printer commands in it (landscape on page 1) are not
// shown, other control characters show as dots.
#pragma once

#include <string>

namespace site::detail {

std::string as_printed(const std::string& line);

}  // namespace site::detail
