// Help messages: numbered texts in a plain file, shown on the help key.
//
// The file holds messages one after the other; a line ".101" starts message
// 101, which runs to the next such line. Lines before the first one are the
// file's own notes.
//
//   .101
//   Type the values to look for in the fields, then press Escape.
//   ...
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace rt {

// The lines of message `number` in `path`. When there is none, `why` (if
// given) says what is missing: the file or the message.
std::optional<std::vector<std::string>> read_help(const std::string& path, int number,
                                                  std::string* why = nullptr);

// Shows message `number` of the help file (options().help_file) in a window
// over the screen until a key is pressed (page by page when it is long). A
// missing file or message is said on the error line.
void show_help(int number);

}  // namespace rt
