// Reference readings of the suite's `matches` patterns, each reading the
// pattern on its own: a matcher and its regular expression, the lookup
// list's case folding ("pet*" as "[pP][eE][tT]*") and the query by
// example's test for a pattern. The one reading of pattern/pattern.h gives
// the same match, the same regular expression, the same folded text and the
// same test on every pattern (pattern_fuzz.cpp; the sweep of
// pattern_test.cpp).
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace reference_pattern {

namespace sql {
namespace {

struct Element {
  enum Kind { Literal, One, Any, Class } kind;
  char c = 0;                                 // Literal
  bool negated = false;                       // Class
  std::vector<std::pair<char, char>> ranges;  // Class: single characters are a-a

  static Element of(Kind k, char ch = 0) {
    Element e;
    e.kind = k;
    e.c = ch;
    return e;
  }
};

std::string_view rtrim(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Reads the class that starts at p[i] == '['. Returns false when it has no
// closing bracket; then the '[' stands for itself. A ']' right after "[" or
// "[^" is a member, not the end.
bool read_class(std::string_view p, size_t& i, Element& e) {
  size_t j = i + 1;
  e = Element::of(Element::Class);
  if (j < p.size() && p[j] == '^') {
    e.negated = true;
    ++j;
  }
  size_t first = j;
  std::vector<char> members;
  while (j < p.size()) {
    char c = p[j];
    if (c == ']' && j > first) break;
    if (c == '\\' && j + 1 < p.size()) c = p[++j];
    // a-b: a range, unless the '-' is the last member
    if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
      j += 2;
      char hi = p[j];
      if (hi == '\\' && j + 1 < p.size()) hi = p[++j];
      // "[z-a]" reads as "[a-z]": a backwards range is a slip, not a wish to match nothing.
      if (static_cast<unsigned char>(hi) < static_cast<unsigned char>(c)) std::swap(c, hi);
      e.ranges.emplace_back(c, hi);
    } else {
      e.ranges.emplace_back(c, c);
    }
    ++j;
  }
  if (j >= p.size()) return false;
  i = j;  // at the closing ']'
  return true;
}

std::vector<Element> parse(std::string_view pattern) {
  std::string_view p = rtrim(pattern);
  std::vector<Element> out;
  for (size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    if (c == '\\') {
      // A lone "\" at the end escapes a blank that trailing blanks lost: nothing left to match.
      if (i + 1 < p.size()) out.push_back(Element::of(Element::Literal, p[++i]));
    } else if (c == '*') {
      if (out.empty() || out.back().kind != Element::Any) out.push_back(Element::of(Element::Any));
    } else if (c == '?') {
      out.push_back(Element::of(Element::One));
    } else if (c == '[') {
      Element e = Element::of(Element::Class);
      if (read_class(p, i, e))
        out.push_back(std::move(e));
      else
        out.push_back(Element::of(Element::Literal, '['));
    } else {
      out.push_back(Element::of(Element::Literal, c));
    }
  }
  return out;
}

bool accepts(const Element& e, char c) {
  switch (e.kind) {
    case Element::Literal:
      return e.c == c;
    case Element::One:
      return true;
    case Element::Any:
      return true;
    case Element::Class: {
      bool in = false;
      auto u = static_cast<unsigned char>(c);
      for (auto [lo, hi] : e.ranges)
        if (u >= static_cast<unsigned char>(lo) && u <= static_cast<unsigned char>(hi)) in = true;
      return in != e.negated;
    }
  }
  return false;
}

// Regular expression text of one character: metacharacters get a backslash
// (read as the character itself by POSIX-style and ECMAScript engines alike).
std::string regex_char(char c, bool in_class) {
  std::string_view meta = in_class ? "\\]^-[" : "\\^$.|?*+()[]{}";
  if (meta.find(c) != std::string_view::npos) return std::string{'\\', c};
  return std::string(1, c);
}

}  // namespace

inline bool matches(std::string_view value, std::string_view pattern) {
  std::vector<Element> el = parse(pattern);
  std::string_view v = rtrim(value);
  // Every element but "*" takes exactly one character, so the classic
  // backtracking over the last "*" seen is enough.
  size_t vi = 0, pi = 0;
  size_t star = std::string_view::npos, star_v = 0;
  while (vi < v.size()) {
    if (pi < el.size() && el[pi].kind == Element::Any) {
      star = pi++;
      star_v = vi;
    } else if (pi < el.size() && accepts(el[pi], v[vi])) {
      ++pi;
      ++vi;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      vi = ++star_v;
    } else {
      return false;
    }
  }
  while (pi < el.size() && el[pi].kind == Element::Any) ++pi;
  return pi == el.size();
}

inline std::string pattern_to_regex(std::string_view pattern) {
  std::string out = "^";
  for (const Element& e : parse(pattern)) {
    switch (e.kind) {
      case Element::Literal:
        out += regex_char(e.c, false);
        break;
      case Element::One:
        out += '.';
        break;
      case Element::Any:
        out += ".*";
        break;
      case Element::Class:
        out += e.negated ? "[^" : "[";
        for (auto [lo, hi] : e.ranges) {
          out += regex_char(lo, true);
          if (hi != lo) out.append("-").append(regex_char(hi, true));
        }
        out += ']';
        break;
    }
  }
  return out + "$";
}

}  // namespace sql

namespace findit {
namespace {

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
char other_case(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : char(c - 'A' + 'a');
}

// A member of a class, escaped where the class would read it otherwise.
std::string class_member(char c) {
  return std::string_view("]\\-^[").find(c) != std::string_view::npos ? std::string{'\\', c}
                                                                      : std::string(1, c);
}

// The class that starts at p[i] == '[', with the other case of every letter
// in it added; i is left on its closing ']'. False, with nothing read, when
// it has no closing ']': the '[' then stands for itself. The class is read
// as the patterns read it: "^" first negates, a ']' first is a member,
// "a-b" is a range unless the '-' is the last member, "\" takes the next
// character as it stands, and a backwards range counts forwards.
bool any_case_class(std::string_view p, size_t& i, std::string& out) {
  size_t j = i + 1;
  bool negated = j < p.size() && p[j] == '^';
  if (negated) ++j;
  const size_t first = j;
  std::vector<std::pair<char, char>> ranges;
  while (j < p.size()) {
    char c = p[j];
    if (c == ']' && j > first) break;
    if (c == '\\' && j + 1 < p.size()) c = p[++j];
    if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
      j += 2;
      char hi = p[j];
      if (hi == '\\' && j + 1 < p.size()) hi = p[++j];
      if (static_cast<unsigned char>(hi) < static_cast<unsigned char>(c)) std::swap(c, hi);
      ranges.emplace_back(c, hi);
    } else {
      ranges.emplace_back(c, c);
    }
    ++j;
  }
  if (j >= p.size()) return false;
  i = j;
  const size_t read = ranges.size();
  for (size_t r = 0; r < read; ++r) {
    auto [lo, hi] = ranges[r];
    for (auto [from, to] : {std::pair{'a', 'z'}, std::pair{'A', 'Z'}}) {
      char a = std::max(lo, from), b = std::min(hi, to);
      if (a <= b) ranges.emplace_back(other_case(a), other_case(b));
    }
  }
  out += negated ? "[^" : "[";
  for (auto [lo, hi] : ranges) {
    out += class_member(lo);
    if (hi != lo) out.append("-").append(class_member(hi));
  }
  out += ']';
  return true;
}

}  // namespace

inline std::string any_case(std::string_view pattern) {
  while (!pattern.empty() && pattern.back() == ' ') pattern.remove_suffix(1);
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '\\' && i + 1 < pattern.size()) {
      char d = pattern[++i];
      out += is_letter(d) ? std::string{'[', d, other_case(d), ']'} : std::string{'\\', d};
    } else if (c == '[') {
      if (!any_case_class(pattern, i, out)) out += "\\[";
    } else if (is_letter(c)) {
      out += std::string{'[', c, other_case(c), ']'};
    } else {
      out += c;  // "*", "?", a lone "\" at the end, and every other character
    }
  }
  return out;
}

}  // namespace findit

namespace query {

inline bool is_pattern(std::string_view s) {
  return s.find_first_of("*?[") != std::string_view::npos;
}

}  // namespace query

}  // namespace reference_pattern
