// `matches` patterns of the suite's dialect: "*" any text, "?" one
// character, "[...]" a class of characters ("[^...]" negated, "a-z" ranges),
// "\" taking the next character as it stands. Trailing blanks do not count.
//
// A pattern is read once into its elements, and everything that reads a
// pattern works from them: the in-memory match (SQLite's matches function,
// lists filtered in memory), the regular expression a server runs, the
// lookup list's case folding and the query by example's test for a pattern.
// What a pattern means is decided in this one reading.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rt {

struct PatternElement {
  enum class Kind { Literal, One, Any, Class };
  Kind kind = Kind::Literal;
  char c = 0;                                 // Literal
  bool escaped = false;                       // Literal: written with a "\" before it
  bool negated = false;                       // Class
  std::vector<std::pair<char, char>> ranges;  // Class: a single member c is the range c-c

  // Whether one character of a value is taken by this element (Any takes
  // any run of characters, and so every one of them).
  bool accepts(char ch) const;
};

class Pattern {
 public:
  // Reads the pattern. In a class, "^" first negates it, a "]" first is a
  // member, "a-b" is a range unless the "-" is the last member, a backwards
  // range reads forwards ("[z-a]" is "[a-z]": a slip, not a wish to match
  // nothing), and "\" takes the next character as it stands. A "[" without
  // its "]" stands for itself.
  explicit Pattern(std::string_view text);

  const std::vector<PatternElement>& elements() const { return elements_; }

  // Whether the whole of `value`, its trailing blanks not counting, matches.
  bool matches(std::string_view value) const;
  // The anchored POSIX regular expression of the pattern, which means the
  // same to POSIX-style and ECMAScript engines alike.
  std::string regex() const;
  // The pattern written out again in its own syntax: read back, it gives
  // these elements.
  std::string text() const;
  // The same pattern with every letter, alone or in a class, standing for
  // both its cases: "pet*" gives "[pP][eE][tT]*", "[a-c]" gives "[a-cA-C]".
  Pattern any_case() const;
  // Whether the text is written in the pattern's syntax: it has a wildcard
  // or a class, or one of "*", "?" and "[" standing for itself ("\*", a "["
  // without its "]"). Text that is not means itself alone.
  bool uses_pattern_syntax() const;

 private:
  Pattern() = default;

  std::vector<PatternElement> elements_;
  // A lone "\" at the end, which escaped a blank that trailing blanks lost:
  // it matches nothing, and is written out again as it stood.
  bool trailing_escape_ = false;
};

// Pattern(pattern).matches(value), for a pattern read for one match.
bool matches(std::string_view value, std::string_view pattern);

}  // namespace rt
