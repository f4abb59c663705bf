// Fuzz target: `matches` patterns.
//
// Input: "pattern\nvalue". The one reading of pattern/pattern.h must give
// what the reference readings of reference_pattern.h give: the same match
// of the value, the same regular expression, the same case-folded pattern
// (and the same match by it) and the same test for a query by example's
// pattern. A pattern's text, read back, gives the same regular expression.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "pattern/pattern.h"
#include "reference_pattern.h"

namespace {

[[noreturn]] void finding(const std::string& what, const std::string& ours,
                          const std::string& expected) {
  std::fprintf(stderr, "MISMATCH %s\n  ours:      \"%s\"\n  reference: \"%s\"\n", what.c_str(),
               ours.c_str(), expected.c_str());
  std::abort();
}

void same(const std::string& what, const std::string& ours, const std::string& expected) {
  if (ours != expected) finding(what, ours, expected);
}
void same(const std::string& what, bool ours, bool expected) {
  if (ours != expected) finding(what, ours ? "true" : "false", expected ? "true" : "false");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t nl = in.find('\n');
  const std::string text(in.substr(0, nl));
  const std::string value(nl == std::string_view::npos ? std::string_view() : in.substr(nl + 1));
  const std::string about = "pattern \"" + text + "\" value \"" + value + "\"";

  const rt::Pattern p(text);
  same("regex of " + about, p.regex(), reference_pattern::sql::pattern_to_regex(text));
  same("match of " + about, p.matches(value), reference_pattern::sql::matches(value, text));
  same("pattern test of " + about, p.uses_pattern_syntax(),
       reference_pattern::query::is_pattern(text));
  const std::string folded = reference_pattern::findit::any_case(text);
  const rt::Pattern ours_folded = p.any_case();
  same("case folding of " + about, ours_folded.text(), folded);
  same("folded match of " + about, ours_folded.matches(value),
       reference_pattern::sql::matches(value, folded));
  same("text read back of " + about, rt::Pattern(p.text()).regex(), p.regex());
  return 0;
}
