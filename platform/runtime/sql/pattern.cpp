// `matches` patterns: "*" any text, "?" one character, "[...]" a class of
// characters ("[^...]" negated, "a-z" ranges), "\" taking the next character
// as it stands. The pattern is read once into elements; the in-memory match
// and the regular expression for a server both work from those elements, so
// the two cannot disagree on what a pattern means.
#include <string>
#include <utility>
#include <vector>

#include "sql/translate.h"

namespace rt::sql {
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

bool matches(std::string_view value, std::string_view pattern) {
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

std::string pattern_to_regex(std::string_view pattern) {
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

}  // namespace rt::sql
