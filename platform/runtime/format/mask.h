// Format masks for printed and displayed values.
//
// Numeric masks:  "#" digit, blank for a leading zero;  "&" digit, zero for a
// leading zero;  "<" digit that leaves nothing for a leading zero, so the text
// is only as long as its digits (zero shows nothing);  "-" floating minus, one
// position of the run kept for the sign;  "," shown only between digits;
// "." decimal point.  Any other character is copied ("Page <<<<").
//
// Values are rounded to the mask's decimals, halves away from zero. A value
// that does not fit prints as asterisks over the mask's width, NULL as blanks
// over it. "&" positions ahead of "<" positions pad with zeros only while
// they are at least as many as the "<" ones ("&<" writes "05" for 5);
// otherwise, and wherever "<" positions are dropped, the number is left
// justified as "<" alone writes it, except that zero keeps one "0"
// ("&<<<<<<<<" writes "0" for zero, "1234" for 1234 and "85847966" for
// 85847966).
//
// Date masks: "mm"/"MM" month, "dd"/"DD" day, "yyyy"/"YYYY" year, two digits
// (four for the year) each; any other character is copied.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "value/value.h"

namespace rt {

struct MaskSpec {
  enum class Pos : char {
    Blank = '#',
    Zero = '&',
    Left = '<',
    Minus = '-',
    Comma = ',',
    Point = '.',
    Literal = 'L'
  };
  struct Item {
    Pos pos;
    char ch;  // the mask character (the copied one for Literal)
  };
  std::vector<Item> items;
  int width = 0;           // characters of the mask
  int int_positions = 0;   // digit positions before the point
  int frac_positions = 0;  // digit positions after the point
  int zero_positions = 0;  // "&" positions before the point
  int left_positions = 0;  // "<" positions before the point
  bool floating_minus = false;
};

MaskSpec parse_mask(std::string_view mask);

std::string format_number(const Numeric& v, const MaskSpec& parsed);
std::string format_date(const Value& v, std::string_view mask);

// Formats any variable with a mask: a DATE with a date mask, a number with a
// numeric mask (masks are parsed once and kept). CHAR values are returned as
// they stand.
std::string format(const Value& v, std::string_view mask);
std::string format(const Numeric& v, std::string_view mask);

}  // namespace rt
