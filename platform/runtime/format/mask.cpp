// Applying numeric and date masks.
#include "format/mask.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace rt {
namespace {

using Pos = MaskSpec::Pos;

bool is_digit_pos(Pos p) {
  return p == Pos::Blank || p == Pos::Zero || p == Pos::Left || p == Pos::Minus;
}

// Looked up by the mask's own characters, with no string made for it.
struct MaskHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

const MaskSpec& cached(std::string_view mask) {
  static std::unordered_map<std::string, MaskSpec, MaskHash, std::equal_to<>> cache;
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  auto it = cache.find(mask);
  if (it == cache.end()) it = cache.emplace(std::string(mask), parse_mask(mask)).first;
  return it->second;
}

// One output position while the mask is applied.
struct Cell {
  char ch = ' ';
  bool dropped = false;    // a "<" with no digit: takes no room
  bool zero_fill = false;  // a "0" put there by "&", not a digit of the value
  bool digit = false;      // holds a digit of the value (or a zero fill)
  bool sign_room = false;  // blank that a floating minus may take
};

}  // namespace

MaskSpec parse_mask(std::string_view mask) {
  MaskSpec s;
  bool after_point = false;
  for (char c : mask) {
    Pos p;
    switch (c) {
      case '#':
        p = Pos::Blank;
        break;
      case '&':
        p = Pos::Zero;
        break;
      case '<':
        p = Pos::Left;
        break;
      case '-':
        p = Pos::Minus;
        break;
      case ',':
        p = Pos::Comma;
        break;
      case '.':
        p = after_point ? Pos::Literal : Pos::Point;
        break;
      default:
        p = Pos::Literal;
        break;
    }
    if (p == Pos::Point) after_point = true;
    if (is_digit_pos(p)) (after_point ? s.frac_positions : s.int_positions)++;
    if (!after_point && p == Pos::Zero) s.zero_positions++;
    if (!after_point && p == Pos::Left) s.left_positions++;
    if (p == Pos::Minus && !after_point) s.floating_minus = true;  // after it, a digit
    s.items.push_back({p, c});
  }
  s.width = int(mask.size());
  return s;
}

std::string format_number(const Numeric& v, const MaskSpec& parsed) {
  if (v.is_null()) return std::string(parsed.width, ' ');
  Number n = v.number().rounded(parsed.frac_positions);
  bool negative = n.is_negative() && !n.is_zero();
  std::string all = n.abs_digits(parsed.frac_positions);
  if (all.size() <= size_t(parsed.frac_positions))  // 0.05 at two decimals: "5" -> "005"
    all.insert(0, size_t(parsed.frac_positions) + 1 - all.size(), '0');
  std::string frac = all.substr(all.size() - parsed.frac_positions);
  std::string whole = all.substr(0, all.size() - parsed.frac_positions);
  if (whole == "0" || whole.empty()) whole.clear();  // a leading zero is no digit of its own
  int capacity = parsed.int_positions - (parsed.floating_minus ? 1 : 0);
  if (int(whole.size()) > capacity) return std::string(parsed.width, '*');

  const auto& items = parsed.items;
  // A mask is a few characters: its cells stay on the stack, and only as
  // many as it has are made.
  constexpr size_t kLocal = 48;
  alignas(Cell) unsigned char local[kLocal * sizeof(Cell)];
  std::vector<Cell> spill;
  Cell* cells;
  if (items.size() <= kLocal) {
    cells = reinterpret_cast<Cell*>(local);
    std::uninitialized_fill_n(cells, items.size(), Cell{});
  } else {
    spill.resize(items.size());
    cells = spill.data();
  }
  size_t point = items.size();
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].pos == Pos::Point) point = i;

  // Whole part, right to left.
  int next = int(whole.size()) - 1;
  bool any_dropped = false;
  for (size_t k = point; k-- > 0;) {
    const auto& it = items[k];
    Cell& c = cells[k];
    if (it.pos == Pos::Literal) {
      c.ch = it.ch;
    } else if (is_digit_pos(it.pos)) {
      if (next >= 0) {
        c.ch = whole[next--];
        c.digit = true;
      } else if (it.pos == Pos::Zero) {
        c.ch = '0', c.zero_fill = true, c.digit = true;
      } else if (it.pos == Pos::Left) {
        c.dropped = any_dropped = true;
      } else {
        c.ch = ' ';
        c.sign_room = it.pos == Pos::Minus;
      }
    }
  }
  // Separators stand only between digits; elsewhere they act like the digit
  // position to their left (blank, dropped or room for the sign).
  for (size_t k = 0; k < point; ++k) {
    if (items[k].pos != Pos::Comma) continue;
    bool left_digit = false;
    for (size_t j = 0; j < k; ++j)
      if (cells[j].digit) left_digit = true;
    if (left_digit) {
      cells[k].ch = ',';
      continue;
    }
    Pos left = k > 0 ? items[k - 1].pos : Pos::Blank;
    if (left == Pos::Left) cells[k].dropped = any_dropped = true;
    cells[k].ch = ' ';
    cells[k].sign_room = left == Pos::Minus;
  }
  // Fraction, left to right.
  size_t f = 0;
  for (size_t k = point + 1; k < items.size(); ++k) {
    if (items[k].pos == Pos::Literal || items[k].pos == Pos::Comma)
      cells[k].ch = items[k].ch;
    else if (is_digit_pos(items[k].pos))
      cells[k].ch = f < frac.size() ? frac[f++] : '0', cells[k].digit = true;
  }
  if (point < items.size()) cells[point].ch = '.';

  // Left-justification takes the zero fill ahead of it too: where "<"
  // positions were dropped, and in a mask whose "<" positions outnumber its
  // "&" ones even when the digits fill them all.
  if (any_dropped || parsed.left_positions > parsed.zero_positions) {
    bool kept_zero = false;
    for (size_t k = 0; k < point; ++k) {
      if (!cells[k].zero_fill) continue;
      if (n.is_zero() && !kept_zero) {
        kept_zero = true;
        continue;
      }
      cells[k].dropped = true;
    }
  }
  if (negative && parsed.floating_minus) {
    // The sign takes the nearest room to the left of the first digit.
    size_t first = point;
    for (size_t k = 0; k < point; ++k)
      if (cells[k].digit && !cells[k].dropped) {
        first = k;
        break;
      }
    bool placed = false;
    for (size_t k = first; k-- > 0;) {
      if (cells[k].dropped) continue;
      if (cells[k].sign_room) {
        cells[k].ch = '-';
        placed = true;
      }
      break;
    }
    if (!placed) return std::string(parsed.width, '*');
  }
  std::string out;
  out.reserve(items.size());
  for (size_t k = 0; k < items.size(); ++k)
    if (!cells[k].dropped) out += cells[k].ch;
  return out;
}

std::string format_date(const Value& v, std::string_view mask) {
  if (v.is_null() || v.type().kind != Kind::Date) return std::string(mask.size(), ' ');
  const CalendarDate d = v.datum().as_date();
  const int year = d.year(), month = d.month(), day = d.day();
  std::string out;
  out.reserve(mask.size());
  // `width` digits of a value that has at most that many (a year is 1 to 9999).
  auto digits = [&out](int value, int width) {
    char buf[4];
    for (int k = width; k-- > 0; value /= 10) buf[k] = char('0' + value % 10);
    out.append(buf, size_t(width));
  };
  for (size_t i = 0; i < mask.size();) {
    std::string_view rest = mask.substr(i);
    if (rest.starts_with("yyyy") || rest.starts_with("YYYY")) {
      digits(year, 4), i += 4;
    } else if (rest.starts_with("mm") || rest.starts_with("MM")) {
      digits(month, 2), i += 2;
    } else if (rest.starts_with("dd") || rest.starts_with("DD")) {
      digits(day, 2), i += 2;
    } else {
      out += mask[i++];
    }
  }
  return out;
}

std::string format(const Value& v, std::string_view mask) {
  switch (v.type().kind) {
    case Kind::Date:
      return format_date(v, mask);
    case Kind::Char:
      return v.to_text();
    default:
      return format_number(Numeric(v), cached(mask));
  }
}

std::string format(const Numeric& v, std::string_view mask) {
  return format_number(v, cached(mask));
}

}  // namespace rt
