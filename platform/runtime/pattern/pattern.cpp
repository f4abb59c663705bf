// Patterns read into elements, and the match, the regular expression, the
// pattern's own text and its case folding written from them.
#include "pattern/pattern.h"

#include <algorithm>

namespace rt {
namespace {

using Kind = PatternElement::Kind;

// Reads a wildcard pattern once, into a list of elements, and answers every later question by
// walking that list. Matching takes the elements directly; the regular expression and the
// pattern's text are written back out of them, each with its own escaping. Case folding builds a
// second list in which letters have become classes, so matching needs no case option. Trailing
// blanks are cut from the pattern when it is read and from the value when it is matched, so
// blank-padded text compares as if unpadded.
std::string_view rtrim(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

PatternElement element(Kind k, char c = 0, bool escaped = false) {
  PatternElement e;
  e.kind = k;
  e.c = c;
  e.escaped = escaped;
  return e;
}

// Reads the class that starts at p[i] == '['. False, with nothing read, when
// it has no closing bracket: the '[' then stands for itself. Otherwise i is
// left on the closing ']'.
bool read_class(std::string_view p, size_t& i, PatternElement& e) {
  // A cursor of its own leaves i untouched until the closing bracket is found, so on failure the
  // caller reads on just after the '['.
  size_t j = i + 1;
  e = element(Kind::Class);
  if (j < p.size() && p[j] == '^') {
    e.negated = true;
    ++j;
  }
  const size_t first = j;
  while (j < p.size()) {
    char c = p[j];
    // A ']' in first place is a member, not the end: "[]a]" holds ']' and 'a', and "[]" alone is
    // never closed.
    if (c == ']' && j > first) break;
    if (c == '\\' && j + 1 < p.size()) c = p[++j];
    // A '-' just before the closing bracket makes no range: "[a-]" holds 'a' and '-'.
    if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
      j += 2;
      char hi = p[j];
      if (hi == '\\' && j + 1 < p.size()) hi = p[++j];
      // Ends given backwards are put in order, so "[z-a]" reads as "[a-z]". The comparison is
      // unsigned, as in accepts(), so bytes above 127 sort after ASCII.
      if (static_cast<unsigned char>(hi) < static_cast<unsigned char>(c)) std::swap(c, hi);
      e.ranges.emplace_back(c, hi);
    } else {
      e.ranges.emplace_back(c, c);
    }
    ++j;
  }
  if (j >= p.size()) return false;
  i = j;
  return true;
}

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Only for characters that passed is_letter(): anything outside a to z is shifted as if it were
// upper case, which would turn '[' into '{'.
char other_case(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : char(c - 'A' + 'a');
}

// One character in a regular expression: metacharacters get a backslash.
std::string regex_char(char c, bool in_class) {
  std::string_view meta = in_class ? "\\]^-[" : "\\^$.|?*+()[]{}";
  if (meta.find(c) != std::string_view::npos) return std::string{'\\', c};
  return std::string(1, c);
}

// One character in a pattern's own text: escaped where the pattern would
// read it otherwise, and where it was written escaped.
std::string pattern_char(char c, bool escaped) {
  // An unclosed '[' was read as a literal and comes back as "\[", which reads as the same element.
  if (escaped || std::string_view("*?[\\").find(c) != std::string_view::npos)
    return std::string{'\\', c};
  return std::string(1, c);
}
std::string class_member(char c) {
  return std::string_view("]\\-^[").find(c) != std::string_view::npos ? std::string{'\\', c}
                                                                      : std::string(1, c);
}

}  // namespace

bool PatternElement::accepts(char ch) const {
  switch (kind) {
    case Kind::Literal:
      return c == ch;
    case Kind::One:
    case Kind::Any:
      return true;
    case Kind::Class: {
      auto u = static_cast<unsigned char>(ch);
      bool in = std::any_of(ranges.begin(), ranges.end(), [&](const auto& r) {
        return u >= static_cast<unsigned char>(r.first) &&
               u <= static_cast<unsigned char>(r.second);
      });
      // The result is flipped for a negated class: 'b' is in the ranges of "[^a-c]", so true !=
      // true refuses it.
      return in != negated;
    }
  }
  return false;
}

Pattern::Pattern(std::string_view text) {
  std::string_view p = rtrim(text);
  for (size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    if (c == '\\') {
      if (i + 1 < p.size())
        elements_.push_back(element(Kind::Literal, p[++i], true));
      else
        trailing_escape_ = true;
    } else if (c == '*') {
      elements_.push_back(element(Kind::Any));
    } else if (c == '?') {
      elements_.push_back(element(Kind::One));
    } else if (c == '[') {
      PatternElement e;
      // After a class, i is on its ']' and the loop steps past it. After a failed read, e may be
      // half filled, so a fresh literal is stored instead.
      elements_.push_back(read_class(p, i, e) ? std::move(e) : element(Kind::Literal, '['));
    } else {
      elements_.push_back(element(Kind::Literal, c));
    }
  }
}

bool Pattern::matches(std::string_view value) const {
  const std::vector<PatternElement>& el = elements_;
  std::string_view v = rtrim(value);
  // Every element but "*" takes exactly one character, so the classic
  // backtracking over the last "*" seen is enough.
  size_t vi = 0, pi = 0;
  size_t star = std::string_view::npos, star_v = 0;
  while (vi < v.size()) {
    // Tested ahead of accepts(), which also says true for "*" and would make it take exactly one
    // character.
    if (pi < el.size() && el[pi].kind == Kind::Any) {
      star = pi++;
      star_v = vi;
    } else if (pi < el.size() && el[pi].accepts(v[vi])) {
      ++pi;
      ++vi;
    } else if (star != std::string_view::npos) {
      // The last "*" takes one more character and the rest is tried again. With "*ab" on "aab",
      // 'b' fails at the second 'a'; the star then takes the first 'a' and "ab" matches.
      pi = star + 1;
      vi = ++star_v;
    } else {
      return false;
    }
  }
  while (pi < el.size() && el[pi].kind == Kind::Any) ++pi;
  // The value is used up, and only "*" can match nothing: "a?" on "a" leaves the '?' over and
  // fails.
  return pi == el.size();
}

std::string Pattern::regex() const {
  // Anchored at both ends, because a pattern must cover the whole value, not a part of it.
  std::string out = "^";
  for (size_t i = 0; i < elements_.size(); ++i) {
    const PatternElement& e = elements_[i];
    switch (e.kind) {
      case Kind::Literal:
        out += regex_char(e.c, false);
        break;
      case Kind::One:
        out += '.';
        break;
      case Kind::Any:
        // "**" is "*".
        if (i == 0 || elements_[i - 1].kind != Kind::Any) out += ".*";
        break;
      case Kind::Class:
        out += e.negated ? "[^" : "[";
        for (auto [lo, hi] : e.ranges) {
          out += regex_char(lo, true);
          // A single character is stored as a range with equal ends and is written once: "[a-cx]"
          // gives "a-c" and then "x".
          if (hi != lo) out.append("-").append(regex_char(hi, true));
        }
        out += ']';
        break;
    }
  }
  return out + "$";
}

std::string Pattern::text() const {
  std::string out;
  for (const PatternElement& e : elements_) {
    switch (e.kind) {
      case Kind::Literal:
        out += pattern_char(e.c, e.escaped);
        break;
      case Kind::One:
        out += '?';
        break;
      case Kind::Any:
        out += '*';
        break;
      case Kind::Class:
        out += e.negated ? "[^" : "[";
        for (auto [lo, hi] : e.ranges) {
          out += class_member(lo);
          if (hi != lo) out.append("-").append(class_member(hi));
        }
        out += ']';
        break;
    }
  }
  // A lone backslash at the end made no element, so it plays no part in matching and is kept only
  // for this text.
  if (trailing_escape_) out += '\\';
  return out;
}

Pattern Pattern::any_case() const {
  Pattern out;
  out.trailing_escape_ = trailing_escape_;
  for (const PatternElement& e : elements_) {
    if (e.kind == Kind::Literal && is_letter(e.c)) {
      PatternElement both = element(Kind::Class);
      // The letter 'a' becomes the class "[aA]".
      both.ranges = {{e.c, e.c}, {other_case(e.c), other_case(e.c)}};
      out.elements_.push_back(std::move(both));
    } else if (e.kind == Kind::Class) {
      // Each range's letters, in the other case, as further ranges.
      PatternElement both = e;
      // Walks the ranges of e, not those of the copy, which grow in the loop. The copy keeps the
      // negation, so "[^a]" comes to refuse 'A' as well.
      for (auto [lo, hi] : e.ranges)
        for (auto [from, to] : {std::pair{'a', 'z'}, std::pair{'A', 'Z'}}) {
          // The part of the range that lies within one alphabet, empty when a > b. "[X-c]"
          // overlaps in a-c and X-Z, which adds A-C and x-z.
          char a = std::max(lo, from), b = std::min(hi, to);
          if (a <= b) both.ranges.emplace_back(other_case(a), other_case(b));
        }
      out.elements_.push_back(std::move(both));
    } else {
      out.elements_.push_back(e);
    }
  }
  return out;
}

bool Pattern::uses_pattern_syntax() const {
  return std::any_of(elements_.begin(), elements_.end(), [](const PatternElement& e) {
    // A literal '*', '?' or '[' counts too, whether it was escaped or is an unclosed bracket; an
    // escaped ordinary character does not.
    return e.kind != Kind::Literal || std::string_view("*?[").find(e.c) != std::string_view::npos;
  });
}

bool matches(std::string_view value, std::string_view pattern) {
  return Pattern(pattern).matches(value);
}

}  // namespace rt
