// The PDF of text pages, drawn with cairo's PDF surface in a TrueType font
// read with FreeType. The only file that sees cairo or FreeType.
//
// Cairo embeds the part of the font the document uses, with the map from
// glyphs back to characters, so that the text can be extracted. It stamps
// the document with the time it was made unless told a creation date; the
// caller's date (no time of day) keeps two runs of one day identical.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include "report/pdf.h"

#ifndef DUNMARIS_PDF_FONT
#define DUNMARIS_PDF_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
#endif

namespace rt {
namespace {

// Each byte of a line as one character in UTF-8: valid UTF-8 sequences as
// they stand, control characters as ".", other bytes as Latin-1.
std::string drawable(std::string_view line) {
  std::string out;
  out.reserve(line.size());
  size_t i = 0;
  while (i < line.size()) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 || c == 0x7f) {
      out += '.';
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += char(c);
      ++i;
      continue;
    }
    // A well-formed sequence of 2 to 4 bytes, no overlong form, no
    // surrogate, nothing past U+10FFFF.
    size_t n = c >= 0xc2 && c <= 0xdf   ? 2
               : c >= 0xe0 && c <= 0xef ? 3
               : c >= 0xf0 && c <= 0xf4 ? 4
                                        : 0;
    bool ok = n > 0 && i + n <= line.size();
    for (size_t k = 1; ok && k < n; ++k)
      ok = (static_cast<unsigned char>(line[i + k]) & 0xc0) == 0x80;
    if (ok && n >= 3) {
      unsigned char d = static_cast<unsigned char>(line[i + 1]);
      if ((c == 0xe0 && d < 0xa0) || (c == 0xed && d > 0x9f) || (c == 0xf0 && d < 0x90) ||
          (c == 0xf4 && d > 0x8f))
        ok = false;
    }
    if (ok) {
      out.append(line.substr(i, n));
      i += n;
      continue;
    }
    if (c < 0xa0) {
      out += '.';  // a control character of Latin-1
    } else {
      out += char(0xc0 | (c >> 6));
      out += char(0x80 | (c & 0x3f));
    }
    ++i;
  }
  return out;
}

// The font, read once and kept for the life of the process: cairo keeps the
// faces it has drawn with in caches of its own, beyond the last document.
cairo_font_face_t* the_font() {
  static cairo_font_face_t* font = []() -> cairo_font_face_t* {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&lib) != 0) return nullptr;
    if (FT_New_Face(lib, pdf_font_file(), 0, &face) != 0) {
      FT_Done_FreeType(lib);
      return nullptr;
    }
    cairo_font_face_t* f = cairo_ft_font_face_create_for_ft_face(face, 0);
    if (cairo_font_face_status(f) != CAIRO_STATUS_SUCCESS) return nullptr;
    return f;
  }();
  return font;
}

struct Sinking {
  const PdfSink* sink;
  bool failed = false;
};

cairo_status_t to_sink(void* closure, const unsigned char* data, unsigned int length) {
  auto* s = static_cast<Sinking*>(closure);
  if (s->failed || !(*s->sink)(std::string_view(reinterpret_cast<const char*>(data), length))) {
    s->failed = true;
    return CAIRO_STATUS_WRITE_ERROR;
  }
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

const char* pdf_font_file() {
  return DUNMARIS_PDF_FONT;
}

bool write_pdf(const std::vector<std::vector<std::string>>& pages, const TextPages& look,
               const PdfSink& sink, std::string& why) {
  cairo_font_face_t* font = the_font();
  if (!font) {
    why = std::string("the font ") + pdf_font_file() + " cannot be read";
    return false;
  }

  Sinking sinking{&sink};
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(to_sink, &sinking, look.width, look.height);
  if (!look.created.empty())
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE,
                                   (look.created + "T00:00:00").c_str());
  cairo_t* cr = cairo_create(surface);
  cairo_set_font_face(cr, font);

  // The font's advance at size 1 gives the size at which the columns just
  // fill the width between the margins.
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  cairo_set_font_size(cr, 1000);
  cairo_text_extents_t em;
  cairo_text_extents(cr, "M", &em);
  const double advance = em.x_advance / 1000;  // of a font of size 1
  const double across = look.width - 2 * look.margin;
  const double size = advance > 0 && look.columns > 0 ? across / (look.columns * advance) : 10;
  cairo_set_font_size(cr, size);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  const double pitch = (look.height - 2 * look.margin) / (look.lines > 0 ? look.lines : 1);
  cairo_set_source_rgb(cr, 0, 0, 0);

  const size_t per_page = size_t(look.lines > 0 ? look.lines : 1);
  bool any = false;
  for (const auto& page : pages) {
    // A page longer than the look allows goes on over further sheets.
    for (size_t from = 0; from == 0 || from < page.size(); from += per_page) {
      for (size_t n = 0; n < per_page && from + n < page.size(); ++n) {
        std::string text = drawable(page[from + n]);
        if (text.empty()) continue;
        cairo_move_to(cr, look.margin, look.margin + double(n) * pitch + fe.ascent);
        cairo_show_text(cr, text.c_str());
      }
      cairo_show_page(cr);
      any = true;
    }
  }
  if (!any) cairo_show_page(cr);
  cairo_status_t drawn = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_status_t written = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (sinking.failed) {
    why = "the document could not be written";
    return false;
  }
  if (drawn != CAIRO_STATUS_SUCCESS || written != CAIRO_STATUS_SUCCESS) {
    why = cairo_status_to_string(drawn != CAIRO_STATUS_SUCCESS ? drawn : written);
    return false;
  }
  return true;
}

}  // namespace rt
