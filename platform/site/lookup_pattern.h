// The lookup list's name pattern, made to match whatever the case of the
// letters of a name.
#pragma once

#include <string>
#include <string_view>

namespace site::detail {

// `pattern` (a `matches` pattern) with every letter, alone or in a class,
// standing for both its cases: "pet*" gives "[pP][eE][tT]*", "[a-c]" gives
// "[a-cA-C]". "*", "?", escapes and classes keep their meaning; a "[" without
// its "]" stands for itself, as it does in the pattern; trailing blanks go.
std::string any_case(std::string_view pattern);

}  // namespace site::detail
