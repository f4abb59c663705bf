// Pages of fixed-width text as a PDF, for reports that are kept or sent as
// documents rather than printed from their text: one font, every character
// one column wide, each page's lines spread down the page. The text stays
// text in the PDF (it can be searched, copied and extracted).
//
//   rt::TextPages look;                      // US Letter landscape, 178 x 49
//   look.created = "2026-01-31";
//   rt::ReplacementFile out;  out.open(path, why);
//   if (!rt::write_pdf(pages, look, [&](std::string_view b) { return out.write(b); }, why)) ...
//
// The drawing library is hidden here; nothing outside this file's source
// sees it.
#pragma once

#include <functional>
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

// Writes `pages`, each a list of lines, as one PDF page each (at least one
// page, blank when there is none). Lines are drawn from the top margin down,
// `look.lines` of them to a sheet (a longer page goes on over further
// sheets), `look.columns` columns wide (what goes beyond is drawn on into
// the margin). Control characters show as ".",
// as on the screen; bytes that are no UTF-8 are taken as Latin-1. The
// document is the same, byte for byte, for the same pages and look. False,
// with the reason in `why`, when the drawing libraries cannot be loaded, the
// font cannot be read or the sink fails.
[[nodiscard]] bool write_pdf(const std::vector<std::vector<std::string>>& pages,
                             const TextPages& look, const PdfSink& sink, std::string& why);

// The font file every PDF is drawn in.
const char* pdf_font_file();

// The drawing libraries are loaded at the first PDF of the process, from
// libcairo.so.2 and libfreetype.so.6; a program that writes none never
// loads them. For tests of a library that cannot be loaded: the files to
// load instead. False, and nothing changed, once they are loaded.
bool set_pdf_libraries(const std::string& cairo, const std::string& freetype);

}  // namespace rt
