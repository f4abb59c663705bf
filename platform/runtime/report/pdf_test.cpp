// PDFs of text pages, read back with poppler-utils: the number and size of
// the pages, the text as pdftotext extracts it, where the widest line ends,
// and the same bytes for the same pages.
#include "report/pdf.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/pdf_text.h"

namespace rt {
namespace {

namespace fs = std::filesystem;

using testpdf::squeezed;
using testpdf::text_pages;
using testshell::output_of;

std::vector<std::vector<std::string>> text_of(const std::vector<std::vector<std::string>>& pages) {
  std::vector<std::vector<std::string>> out;
  for (const auto& p : pages) {
    out.emplace_back();
    for (const auto& l : p)
      if (!squeezed(l).empty()) out.back().push_back(squeezed(l));
  }
  return out;
}

std::string info(const std::string& pdf, const std::string& field) {
  std::istringstream in(output_of("pdfinfo '" + pdf + "'"));
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return squeezed(line.substr(field.size() + 1));
  return "";
}

class PdfTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(std::system("command -v pdftotext >/dev/null && command -v pdfinfo >/dev/null"), 0)
        << "poppler-utils (pdftotext, pdfinfo) are needed: scripts/install-deps installs them";
    std::string tmpl = (fs::temp_directory_path() / "pdftestXXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Writes the pages to a file of the test folder and gives back its path.
  std::string write(const std::vector<std::vector<std::string>>& pages, TextPages look = {}) {
    std::string path = (dir_ / ("doc" + std::to_string(++n_) + ".pdf")).string();
    std::ofstream out(path, std::ios::binary);
    std::string why;
    EXPECT_TRUE(write_pdf(
        pages, look,
        [&](std::string_view b) { return bool(out.write(b.data(), std::streamsize(b.size()))); },
        why))
        << why;
    return path;
  }
  static std::string bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  fs::path dir_;
  int n_ = 0;
};

// A page of the width and length of the printed schedule.
std::vector<std::string> full_page(int page) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 49; ++i) {
    if (i % 7 == 3) {
      lines.push_back("");
      continue;
    }
    std::string l = "Page " + std::to_string(page) + " line " + std::to_string(i);
    l.resize(170, ' ');
    l += "Page " + std::to_string(page);
    l.resize(178, '#');
    lines.push_back(l);
  }
  return lines;
}

TEST_F(PdfTest, PagesOfTheScheduleSizeComeBackAsTheirText) {
  const std::vector<std::vector<std::string>> pages = {
      full_page(1), full_page(2), {"Total Sales:     18,000", "", "   the end   "}};
  const std::string pdf = write(pages);
  EXPECT_EQ(info(pdf, "Pages"), "3");
  EXPECT_EQ(info(pdf, "Page size"), "792 x 612 pts (letter)");
  EXPECT_EQ(text_pages(pdf), text_of(pages));

  // 178 columns fill the width between half-inch margins: the last
  // character of a full line ends at the right margin, not short of it and
  // not beyond.
  std::string boxes = output_of("pdftotext -bbox -f 1 -l 1 '" + pdf + "' -");
  double right = 0, left = 1e9;
  std::istringstream in(boxes);
  std::string line;
  while (std::getline(in, line)) {
    double x0, x1;
    if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%*f\" xMax=\"%lf\"", &x0, &x1) == 2) {
      left = std::min(left, x0);
      right = std::max(right, x1);
    }
  }
  EXPECT_NEAR(left, 36, 1.0);
  EXPECT_LE(right, 792 - 36 + 0.5);
  EXPECT_GE(right, 792 - 36 - 2.0);
}

TEST_F(PdfTest, ControlCharactersAndOtherBytesStayOneCharacterEach) {
  struct Case {
    std::string line, text;
  };
  const Case cases[] = {
      {"a\x01"
       "b\tc",
       "a.b.c"},
      {"Caf\xc3\xa9 Lakeshore", "Caf\xc3\xa9 Lakeshore"},  // UTF-8 as it stands
      {"Caf\xe9 Lakeshore", "Caf\xc3\xa9 Lakeshore"},      // Latin-1 taken as such
      {"x\x85y\xc3z", "x.y\xc3\x83z"},                     // a C1 control; a cut sequence
  };
  std::vector<std::vector<std::string>> pages(1);
  std::vector<std::vector<std::string>> expected(1);
  for (const Case& c : cases) {
    pages[0].push_back(c.line);
    expected[0].push_back(c.text);
  }
  EXPECT_EQ(text_pages(write(pages)), expected);
}

TEST_F(PdfTest, TheSamePagesGiveTheSameBytes) {
  TextPages look;
  look.created = "2026-01-31";
  const std::vector<std::vector<std::string>> pages = {full_page(1)};
  const std::string a = write(pages, look);
  const std::string b = write(pages, look);
  EXPECT_EQ(bytes(a), bytes(b));
  EXPECT_NE(info(a, "CreationDate").find("2026"), std::string::npos) << info(a, "CreationDate");

  // Nothing at all is one blank page; a page longer than a sheet goes on
  // over the next.
  EXPECT_EQ(info(write({}), "Pages"), "1");
  std::vector<std::string> long_page = full_page(1);
  long_page.push_back("line fifty");
  const std::string c = write({long_page});
  EXPECT_EQ(info(c, "Pages"), "2");
  EXPECT_EQ(text_pages(c).back(), std::vector<std::string>{"line fifty"});
}

TEST_F(PdfTest, ASinkThatFailsIsReported) {
  std::string why;
  size_t taken = 0;
  EXPECT_FALSE(write_pdf(
      {full_page(1)}, {},
      [&](std::string_view b) {
        taken += b.size();
        return taken < 1000;
      },
      why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace rt
