// A PDF read back as text with poppler-utils' pdftotext -layout, for tests
// that compare what a PDF shows with the text it was drawn from.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "support/shell.h"

namespace testpdf {

// A line as pdftotext gives it back, which spaces the words of a line by
// their place on the page: runs of blanks as one, none at the ends.
inline std::string squeezed(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The pages of the PDF's text, each as its lines that hold text, squeezed.
inline std::vector<std::vector<std::string>> text_pages(const std::string& pdf) {
  std::string text = testshell::output_of("pdftotext -layout '" + pdf + "' -");
  std::vector<std::vector<std::string>> pages(1);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    size_t ff;
    while ((ff = line.find('\f')) != std::string::npos) {
      std::string before = squeezed(line.substr(0, ff));
      if (!before.empty()) pages.back().push_back(before);
      pages.emplace_back();
      line = line.substr(ff + 1);
    }
    if (!squeezed(line).empty()) pages.back().push_back(squeezed(line));
  }
  if (pages.back().empty()) pages.pop_back();  // after the last page's form feed
  return pages;
}

}  // namespace testpdf
