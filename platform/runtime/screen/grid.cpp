// The cell grid: the one place where characters meet positions.
#include "screen/grid.h"

#include <cassert>

namespace rt {

Grid::Grid(int lines, int columns)
    : lines_(lines), columns_(columns), cells_(size_t(lines) * size_t(columns)) {
  assert(lines >= 0 && columns >= 0);
}

const Cell& Grid::at(int line, int col) const {
  assert(line >= 1 && line <= lines_ && col >= 1 && col <= columns_);
  // Cells lie line after line and both numbers count from 1: with 80 columns, (2, 3) is index 1 *
  // 80 + 2 = 82.
  return cells_[size_t(line - 1) * size_t(columns_) + size_t(col - 1)];
}

void Grid::set(int line, int col, Cell c) {
  // put, clear_to_end and paste rely on this check to cut what falls outside; without it a column
  // past the edge would land in the next line.
  if (line < 1 || line > lines_ || col < 1 || col > columns_) return;
  cells_[size_t(line - 1) * size_t(columns_) + size_t(col - 1)] = c;
}

void Grid::put(int line, int col, std::string_view text, Attr attr) {
  for (size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    // The cast keeps bytes from 128 up: where char is signed they are negative and would pass for
    // control bytes.
    if (static_cast<unsigned char>(ch) < 32 || ch == 127) ch = ' ';  // no control bytes on screen
    set(line, col + int(i), Cell{ch, attr == Attr::Reverse});
  }
}

void Grid::clear_to_end(int line, int col) {
  for (int c = col < 1 ? 1 : col; c <= columns_; ++c) set(line, c, Cell{});
}

void Grid::clear() {
  for (Cell& c : cells_) c = Cell{};
}

void Grid::paste(const Grid& src, int line, int col) {
  for (int l = 1; l <= src.lines(); ++l)
    for (int c = 1; c <= src.columns(); ++c) set(line + l - 1, col + c - 1, src.at(l, c));
}

std::string Grid::text(int line) const {
  std::string s;
  // Checked first because at() asserts on a line outside the grid.
  if (line < 1 || line > lines_) return s;
  for (int c = 1; c <= columns_; ++c) s += at(line, c).ch;
  return s;
}

}  // namespace rt
