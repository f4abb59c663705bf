// A grid of character cells, each with its reverse-video attribute.
//
// The screen, every window and the virtual terminal hold one. Lines and
// columns are counted from 1, as the screen's users count them; writes that
// fall outside the grid are cut off.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rt {

enum class Attr { Normal, Reverse };

struct Cell {
  char ch = ' ';
  bool reverse = false;
  friend bool operator==(const Cell&, const Cell&) = default;
};

class Grid {
 public:
  Grid() = default;
  Grid(int lines, int columns);

  int lines() const { return lines_; }
  int columns() const { return columns_; }

  const Cell& at(int line, int col) const;  // precondition: inside the grid
  void set(int line, int col, Cell c);      // ignored outside the grid
  // Writes `text` from (line, col) to the right; characters past the last
  // column are dropped.
  void put(int line, int col, std::string_view text, Attr attr = Attr::Normal);
  // Blanks from (line, col) to the end of the line.
  void clear_to_end(int line, int col);
  void clear();
  // Copies `src` with its top-left cell at (line, col), cutting what falls
  // outside this grid.
  void paste(const Grid& src, int line, int col);

  // The characters of one line, trailing blanks kept.
  std::string text(int line) const;

 private:
  int lines_ = 0;
  int columns_ = 0;
  std::vector<Cell> cells_;
};

}  // namespace rt
