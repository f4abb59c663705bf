// Pages of fixed-width text as a PDF, for reports that are kept or sent as
// documents rather than printed from their text: one font, every character
// one column wide, each page's lines spread down the page. The text stays
// text in the PDF (it can be searched, copied and extracted).
//
//   rt::TextPages look;                      // US Letter landscape, 178 x 49
//   look.created = "2026-01-31";
//   rt::PdfWriter pdf(look, [&](std::string_view b) { return out.write(b); });
//   if (!pdf.begin(why)) ...;
//   pdf.page(lines, why) ...;                // one page at a time
//   if (!pdf.finish(why)) ...;
//
// Only the page being drawn is held in memory, however many pages the
// document has. How the document is made is hidden here.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// The page and how the text sits on it. Sizes are in points, 72 to an inch.
struct TextPages {
  double width = 792;   // US Letter, landscape: 11 inches across
  double height = 612;  // and 8.5 inches down
  double margin = 36;   // half an inch on every side
  int columns = 178;    // the font is sized so that this many fit across
  int lines = 49;       // and the line spacing so that this many fit down
  std::string created;  // the creation date, yyyy-mm-dd; "" leaves none
};

// Takes the bytes of the document in order; false when they cannot be kept.
using PdfSink = std::function<bool(std::string_view)>;

// A PDF made a page at a time. Lines are drawn from the top margin down,
// `look.lines` of them to a sheet (a longer page goes on over further
// sheets), `look.columns` columns wide (what goes beyond is drawn on into
// the margin). Control characters show as ".", as on the screen; bytes that
// are no UTF-8 are taken as Latin-1. The document is the same, byte for
// byte, for the same pages and look; it has at least one page, blank when
// none was given. Each call is false, with the reason in `why`, when the
// library that compresses the pages cannot be loaded, the font cannot be
// read or the sink fails; the document is then of no use.
class PdfWriter {
 public:
  PdfWriter(const TextPages& look, PdfSink sink);
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  [[nodiscard]] bool begin(std::string& why);
  [[nodiscard]] bool page(const std::vector<std::string>& lines, std::string& why);
  [[nodiscard]] bool finish(std::string& why);

 private:
  struct Doc;
  std::unique_ptr<Doc> doc_;
};

// The whole document at once.
[[nodiscard]] bool write_pdf(const std::vector<std::vector<std::string>>& pages,
                             const TextPages& look, const PdfSink& sink, std::string& why);

// The font file every PDF is drawn in: a TrueType font, embedded whole.
std::string pdf_font_file();
// For tests: the font file to read instead, the font read before dropped.
// Not while a PDF is being written.
void set_pdf_font_file(const std::string& path);

// The library that compresses the pages is loaded at the first PDF, from
// libz.so.1; a program that writes none never loads it. For tests of a
// library that cannot be loaded: the file to load instead. False, and
// nothing changed, once it is loaded.
bool set_pdf_library(const std::string& zlib);

}  // namespace rt
