// Reading the help file and showing one message from it.
#include "screen/help.h"

#include <cctype>
#include <fstream>

#include "screen/screen.h"

namespace rt {
namespace {

// ".101" (blanks after it allowed) starts message 101; any other line is text.
std::optional<int> message_number(const std::string& line) {
  if (line.size() < 2 || line[0] != '.') return std::nullopt;
  size_t i = 1;
  int n = 0;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]))) {
    // Tested before the multiplication, so n reaches at most 100000000 * 10 + 9 = 1000000009,
    // which fits a 32-bit int; a number that would go further makes the line text.
    if (n > 100000000) return std::nullopt;
    n = n * 10 + (line[i++] - '0');
  }
  // A dot with no digit after it, as in ".x", is text.
  if (i == 1) return std::nullopt;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\r')) ++i;
  if (i != line.size()) return std::nullopt;
  return n;
}

}  // namespace

std::optional<std::vector<std::string>> read_help(const std::string& path, int number,
                                                  std::string* why) {
  std::ifstream in(path);
  if (path.empty() || !in) {
    if (why)
      *why = path.empty() ? "No help file is set" : "The help file " + path + " cannot be read";
    return std::nullopt;
  }
  std::optional<std::vector<std::string>> out;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (auto n = message_number(line)) {
      // The next numbered line ends the message, even one with the same number, so of duplicates
      // the first is given.
      if (inside) break;
      inside = *n == number;
      // From here on the result holds a list, which tells a message without lines from one that
      // was not found.
      if (inside) out.emplace();
      continue;
    }
    if (inside) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      out->push_back(line);
    }
  }
  if (out) {
    // Blank lines at the end go, so the gap before the next message cannot add an empty page.
    while (!out->empty() && out->back().find_first_not_of(' ') == std::string::npos)
      out->pop_back();
  } else if (why) {
    *why = "There is no help message " + std::to_string(number) + " in " + path;
  }
  return out;
}

void show_help(int number) {
  std::string why;
  auto text = read_help(options().help_file, number, &why);
  if (!text) {
    error(why);
    return;
  }
  const int kLines = 24, kCols = 80, kFirst = 3, kLast = 22;
  open_window("help", 1, 1, kLines, kCols);
  const int per_page = kLast - kFirst + 1;
  size_t shown = 0;
  // The body runs at least once, so an empty message still gets its page. The count in shown
  // carries over: 45 lines at 20 a page come as 20, 20 and 5.
  do {
    clear_window();
    display_at("Help", 1, 1, Attr::Reverse);
    for (int l = 0; l < per_page && shown < text->size(); ++l, ++shown)
      display_at((*text)[shown], kFirst + l, 2);
    display_at(shown < text->size() ? "Press any key for more" : "Press any key to continue",
               kLines, 1);
    set_cursor(kLines, 1);
    read_key();
  } while (shown < text->size());
  close_window("help");
}

}  // namespace rt
