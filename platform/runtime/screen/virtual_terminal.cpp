// The virtual terminal: the script runs out loudly, never silently.
#include "screen/virtual_terminal.h"

#include "value/value.h"

namespace rt {

// Keys and callbacks wait in one queue, in the order the test adds them, and reading a key
// consumes that queue from the front. Drawing goes the other way: it replaces the stored grid and
// cursor, which the text queries then inspect.
VirtualTerminal::VirtualTerminal(int lines, int columns)
    : lines_(lines), columns_(columns), grid_(lines, columns) {}

void VirtualTerminal::type(std::string_view text) {
  for (char c : text) script_.emplace_back(key::of(c));
}

void VirtualTerminal::press(Key k, int times) {
  for (int i = 0; i < times; ++i) script_.emplace_back(k);
}

// An unknown name throws, but the names before it are already queued.
void VirtualTerminal::keys(std::string_view names) {
  size_t i = 0;
  while (i < names.size()) {
    if (names[i] == ' ') {
      ++i;
      continue;
    }
    size_t j = names.find(' ', i);
    if (j == std::string_view::npos) j = names.size();
    std::string_view name = names.substr(i, j - i);
    auto k = parse_key(name);
    if (!k) throw std::invalid_argument("No key is named \"" + std::string(name) + "\"");
    script_.emplace_back(*k);
    i = j;
  }
}

void VirtualTerminal::check(std::function<void()> fn) {
  script_.emplace_back(std::move(fn));
}

// The new size is queued, not set at once, so keys scripted earlier are still read at the old
// size. The grid keeps its old dimensions until the next draw.
void VirtualTerminal::resize(int lines, int columns) {
  check([this, lines, columns] {
    lines_ = lines;
    columns_ = columns;
  });
  press(key::Resize);
}

int VirtualTerminal::keys_left() const {
  int n = 0;
  for (const auto& item : script_) n += std::holds_alternative<Key>(item) ? 1 : 0;
  return n;
}

std::string VirtualTerminal::dump() const {
  std::string out;
  for (int l = 1; l <= grid_.lines(); ++l) out += line(l) + "\n";
  return out;
}

std::string VirtualTerminal::line(int n) const {
  return rtrim_blanks(grid_.text(n));
}

// Columns count from 1: column 36 starts at offset 35.
std::string VirtualTerminal::text(int line, int col, int width) const {
  return grid_.text(line).substr(size_t(col - 1), size_t(width));
}

bool VirtualTerminal::reverse(int line, int col) const {
  return grid_.at(line, col).reverse;
}

void VirtualTerminal::draw(const Grid& screen, CursorPos cursor) {
  grid_ = screen;
  cursor_ = cursor;
  ++draws_;
}

// A check at the front hides an interrupt queued behind it until read_key() has run that check.
bool VirtualTerminal::take_interrupt() {
  if (script_.empty()) return false;
  const Key* k = std::get_if<Key>(&script_.front());
  if (!k || *k != key::Interrupt) return false;
  script_.pop_front();
  return true;
}

Key VirtualTerminal::read_key() {
  while (!script_.empty()) {
    auto item = std::move(script_.front());
    // Removed before it runs, so a check that throws is not run again.
    script_.pop_front();
    if (auto* k = std::get_if<Key>(&item)) return *k;
    std::get<std::function<void()>>(item)();
  }
  throw ScriptExhausted("The program waits for a key after the script has run out. Screen:\n" +
                        dump());
}

}  // namespace rt
