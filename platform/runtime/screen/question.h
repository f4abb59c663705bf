// A question the user answers with one key, "y" or "n":
//
//   if (rt::ask_yes_no("Is this an amended return? (y/n)") == rt::Answer::Yes) ...
//
// The text stands at the foot of the screen, its last line on the message
// line and the lines before it above, cut at blanks into lines of the
// screen's width; the cursor waits after it. "y" and "n", in either case,
// answer; the interrupt key (once deferred) gives Interrupted; any other
// key beeps. The lines show what they held before once it is answered; the
// message line is left empty.
#pragma once

#include <string_view>

namespace rt {

enum class Answer { Yes, No, Interrupted };

Answer ask_yes_no(std::string_view text);

}  // namespace rt
