// Patterns: what they match, in memory and as a regular expression; their
// own text, their case folding and the query by example's test for one; and
// a sweep over every short pattern that the one reading agrees with the
// reference readings of fuzz/reference_pattern.h.
#include "pattern/pattern.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "reference_pattern.h"

namespace rt {
namespace {

struct MatchCase {
  const char* value;
  const char* pattern;
  bool expected;
};

// Each case is checked twice: by the in-memory match, and by a regular
// expression engine running the pattern's regex() on the value without its
// trailing blanks (as the PostgreSQL statement does), so the two agree.
TEST(Matches, PatternsInMemoryAndAsRegex) {
  const MatchCase cases[] = {
      {"MAIN STREET", "MAIN*", true},
      {"MAIN", "MAIN*", true},
      {"MAI", "MAIN*", false},
      {"XMAIN", "MAIN*", false},  // the whole value must match
      {"A1B", "A?B", true},
      {"AB", "A?B", false},
      {"A12B", "A?B", false},
      {"A5", "A[0-9]", true},
      {"AX", "A[0-9]", false},
      {"AX", "A[^0-9]", true},
      {"A5", "A[^0-9]", false},
      {"b", "[abc]", true},
      {"d", "[abc]", false},
      {"-", "[a-]", true},     // a '-' at the end of a class is a member
      {"]", "[]x]", true},     // so is a ']' at its start
      {"m", "[z-a]", true},    // a backwards range reads forwards
      {"A*B", "A\\*B", true},  // an escaped '*' is a plain star
      {"AXB", "A\\*B", false},
      {"A?", "A\\?", true},
      {"AB", "A\\?", false},
      {"[x", "[x", true},    // an unclosed class is a plain '['
      {"a.c", "a.c", true},  // regex metacharacters are plain text
      {"abc", "a.c", false},
      {"(1+1)", "(1+1)", true},
      {"$^|{}", "$^|{}", true},
      {"AB   ", "AB", true},  // trailing blanks count on neither side
      {"AB", "AB   ", true},
      {"AB   ", "AB?", false},
      {" AB", "AB", false},  // leading blanks do count
      {"ABC  ", "*C", true},
      {"", "*", true},
      {"", "", true},
      {"x", "", false},
      {"aaab", "*a*b", true},
      {"abab", "*ab", true},
      {"abac", "*ab", false},
      {"ab", "a**b", true},  // "**" is "*"
      {"ab", "ab\\", true},  // a lone "\" at the end matches nothing
  };
  for (const auto& c : cases) {
    const Pattern p(c.pattern);
    EXPECT_EQ(p.matches(c.value), c.expected) << c.value << " matches " << c.pattern;
    EXPECT_EQ(matches(c.value, c.pattern), c.expected) << c.value << " matches " << c.pattern;
    std::string v = c.value;
    while (!v.empty() && v.back() == ' ') v.pop_back();
    std::regex re(p.regex());
    EXPECT_EQ(std::regex_match(v, re), c.expected) << c.value << " ~ " << p.regex();
  }
}

TEST(Matches, RegexText) {
  EXPECT_EQ(Pattern("A*").regex(), "^A.*$");
  EXPECT_EQ(Pattern("a.b?[^x-z]  ").regex(), "^a\\.b.[^x-z]$");
  EXPECT_EQ(Pattern("\\[5\\]").regex(), "^\\[5\\]$");
  EXPECT_EQ(Pattern("[\\]^-]").regex(), "^[\\]\\^\\-]$");
  EXPECT_EQ(Pattern("a***").regex(), "^a.*$");
}

// A pattern written out again reads back as the same pattern; what was
// escaped stays escaped, and what the pattern would read otherwise is.
TEST(Pattern, ItsTextReadsBackAsItself) {
  struct Case {
    const char* pattern;
    const char* text;
  } const cases[] = {
      {"pet*", "pet*"},       {"a**?", "a**?"},   {"\\*x\\5", "\\*x\\5"},
      {"[ab", "\\[ab"},       {"[z-a]", "[a-z]"}, {"[]a]", "[\\]a]"},
      {"[^\\-x]", "[^\\-x]"}, {"]^-", "]^-"},     {"a\\", "a\\"},
      {"ab   ", "ab"},        {"", ""},           {"[[]", "[\\[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const Pattern p(c.pattern);
    EXPECT_EQ(p.text(), c.text);
    EXPECT_EQ(Pattern(p.text()).text(), p.text());
    EXPECT_EQ(Pattern(p.text()).regex(), p.regex());
  }
}

// Criteria of a query by example are patterns when they are written in the
// pattern's syntax, even where that syntax makes a character stand for
// itself; other text means itself.
TEST(Pattern, UsesPatternSyntax) {
  const std::pair<const char*, bool> cases[] = {
      {"REG", false}, {"RE*", true}, {"R?G", true},   {"[RS]EG", true}, {"\\*", true},
      {"[RE", true},  {"R]", false}, {"a\\b", false}, {"^-", false},    {"", false},
  };
  for (auto [text, is] : cases) EXPECT_EQ(Pattern(text).uses_pattern_syntax(), is) << text;
}

// Every pattern of up to four characters over the characters that matter
// to the grammar (and a letter of each case, a digit and a blank), against
// values over the same characters: the one reading gives what the
// reference readings give, to the character.
TEST(Pattern, AgreesWithTheReferenceReadingsOnEveryShortPattern) {
  const std::string alphabet = "aB5 *?[]^-\\";
  std::vector<std::string> patterns = {""};
  for (size_t from = 0, length = 1; length <= 4; ++length) {
    size_t to = patterns.size();
    for (size_t i = from; i < to; ++i)
      for (char c : alphabet) patterns.push_back(patterns[i] + c);
    from = to;
  }
  const std::vector<std::string> values = {
      "",    "a",  "A",   "b",   "B",   "5",   " ",   "*",   "?",   "[",    "]",    "^",  "-",
      "\\",  "aB", "ab",  "AB",  "a5",  "[a",  "a]",  "-a",  "^a",  "a*",   "a?",   "aa", "BBB",
      "a b", "[B", "[b]", "a\\", "aB5", "*?[", "]^-", "a-]", "\\a", "aBaB", "5555", "a ]"};
  size_t compared = 0;
  for (const std::string& text : patterns) {
    const Pattern p(text);
    const Pattern folded = p.any_case();
    const std::string folded_reference = reference_pattern::findit::any_case(text);
    ASSERT_EQ(p.regex(), reference_pattern::sql::pattern_to_regex(text)) << text;
    ASSERT_EQ(folded.text(), folded_reference) << text;
    ASSERT_EQ(Pattern(folded.text()).regex(),
              reference_pattern::sql::pattern_to_regex(folded_reference))
        << text;
    ASSERT_EQ(p.uses_pattern_syntax(), reference_pattern::query::is_pattern(text)) << text;
    for (const std::string& v : values) {
      ASSERT_EQ(p.matches(v), reference_pattern::sql::matches(v, text))
          << "\"" << v << "\" matches \"" << text << "\"";
      ASSERT_EQ(folded.matches(v), reference_pattern::sql::matches(v, folded_reference))
          << "\"" << v << "\" matches the folded \"" << text << "\"";
      ++compared;
    }
  }
  EXPECT_EQ(patterns.size(), 1u + 11 + 121 + 1331 + 14641);
  EXPECT_GT(compared, 500000u);
}

}  // namespace
}  // namespace rt
