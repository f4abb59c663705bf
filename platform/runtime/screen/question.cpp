// A yes-or-no question in a window of its own over the foot of the screen.
#include "screen/question.h"

#include <algorithm>
#include <string>
#include <vector>

#include "screen/screen.h"

namespace rt {
namespace {

// `text` cut at blanks into lines of at most `width` characters; a word
// longer than the line is cut where the line ends.
std::vector<std::string> wrapped(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    if (text.size() <= width) {
      lines.emplace_back(text);
      break;
    }
    size_t cut = text.rfind(' ', width);
    if (cut == std::string_view::npos || cut == 0) cut = width;
    lines.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

}  // namespace

Answer ask_yes_no(std::string_view text) {
  const int last = options().message_line;
  const std::vector<std::string> lines = wrapped(text, size_t(kMinColumns) - 1);
  const int first = std::max(1, last - int(lines.size()) + 1);
  // The message line lies over every window: it gives way to the question.
  message("");
  open_window("yes_no", first, 1, last - first + 1, kMinColumns);
  for (size_t i = 0; i < lines.size() && first + int(i) <= last; ++i)
    display_at(lines[i], int(i) + 1, 1);
  set_cursor(last - first + 1, std::min(int(lines.back().size()) + 2, kMinColumns));
  Answer answer;
  for (;;) {
    Key k = read_key();
    if (k == key::of('y') || k == key::of('Y')) {
      answer = Answer::Yes;
      break;
    }
    if (k == key::of('n') || k == key::of('N')) {
      answer = Answer::No;
      break;
    }
    if (k == key::Interrupt) {
      answer = Answer::Interrupted;
      break;
    }
    beep();
  }
  close_window("yes_no");
  return answer;
}

}  // namespace rt
