// The PDF of text pages, drawn with cairo's PDF surface in a TrueType font
// read with FreeType, both loaded at the first PDF. The only file that sees
// cairo or FreeType.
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
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "report/pdf.h"

#ifndef DUNMARIS_PDF_FONT
#define DUNMARIS_PDF_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
#endif

namespace rt {
namespace {
// Cairo and FreeType are loaded at the first PDF, not linked: a program
// that never writes one never maps them, nor the libraries they bring
// (pixman, fontconfig, libpng, X11, ...), and starts that much sooner.
// Every call of this file goes through the table `lib`, whose members have
// the types of the libraries' own prototypes. It is filled once, every
// function checked, and kept with the libraries for the life of the process.
#define DUNMARIS_CAIRO_FUNCTIONS(X)        \
  X(cairo_create)                          \
  X(cairo_destroy)                         \
  X(cairo_font_extents)                    \
  X(cairo_font_face_status)                \
  X(cairo_font_options_create)             \
  X(cairo_font_options_destroy)            \
  X(cairo_font_options_set_hint_metrics)   \
  X(cairo_ft_font_face_create_for_ft_face) \
  X(cairo_move_to)                         \
  X(cairo_pdf_surface_create_for_stream)   \
  X(cairo_pdf_surface_set_metadata)        \
  X(cairo_set_font_face)                   \
  X(cairo_set_font_options)                \
  X(cairo_set_font_size)                   \
  X(cairo_set_source_rgb)                  \
  X(cairo_show_page)                       \
  X(cairo_show_text)                       \
  X(cairo_status)                          \
  X(cairo_status_to_string)                \
  X(cairo_surface_destroy)                 \
  X(cairo_surface_finish)                  \
  X(cairo_surface_status)                  \
  X(cairo_text_extents)
#define DUNMARIS_FREETYPE_FUNCTIONS(X) \
  X(FT_Done_FreeType)                  \
  X(FT_Init_FreeType)                  \
  X(FT_New_Face)

struct Libraries {
#define DUNMARIS_PDF_MEMBER(f) decltype(&::f) f = nullptr;
  DUNMARIS_CAIRO_FUNCTIONS(DUNMARIS_PDF_MEMBER)
  DUNMARIS_FREETYPE_FUNCTIONS(DUNMARIS_PDF_MEMBER)
#undef DUNMARIS_PDF_MEMBER
};

// Set under libraries_mutex by load_libraries() and never changed after.
const Libraries* lib = nullptr;
std::mutex libraries_mutex;
std::string cairo_file = "libcairo.so.2";  // set_pdf_libraries()
std::string freetype_file = "libfreetype.so.6";

// Opens `file`: its handle, or nullptr with the reason in `why`.
void* open_library(const std::string& file, std::string& why) {
  void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = dlerror();
    why = "the PDF library " + file + " cannot be loaded: " + (e ? e : "unknown error");
  }
  return h;
}

// Loads cairo and FreeType unless loaded already. False, with the reason in
// `why`, when either cannot be loaded or lacks a function; the next PDF
// tries again.
bool load_libraries(std::string& why) {
  std::lock_guard lock(libraries_mutex);
  if (lib) return true;
  void* cairo = open_library(cairo_file, why);
  if (!cairo) return false;
  void* freetype = open_library(freetype_file, why);
  if (!freetype) return false;
  static Libraries table;
  const char* missing = nullptr;
  const std::string* in = nullptr;
#define DUNMARIS_PDF_RESOLVE(handle, file, f)                         \
  if (!missing) {                                                     \
    table.f = reinterpret_cast<decltype(table.f)>(dlsym(handle, #f)); \
    if (!table.f) missing = #f, in = &file;                           \
  }
#define DUNMARIS_PDF_CAIRO(f) DUNMARIS_PDF_RESOLVE(cairo, cairo_file, f)
#define DUNMARIS_PDF_FREETYPE(f) DUNMARIS_PDF_RESOLVE(freetype, freetype_file, f)
  DUNMARIS_CAIRO_FUNCTIONS(DUNMARIS_PDF_CAIRO)
  DUNMARIS_FREETYPE_FUNCTIONS(DUNMARIS_PDF_FREETYPE)
#undef DUNMARIS_PDF_FREETYPE
#undef DUNMARIS_PDF_CAIRO
#undef DUNMARIS_PDF_RESOLVE
  if (missing) {
    // The libraries stay loaded: what they loaded with them keeps memory it
    // made at its start (pixman), which unloading would leave behind.
    table = Libraries();
    why = "the PDF library " + *in + " lacks the function " + missing;
    return false;
  }
  lib = &table;
  return true;
}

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
    FT_Library ft = nullptr;
    FT_Face face = nullptr;
    if (lib->FT_Init_FreeType(&ft) != 0) return nullptr;
    if (lib->FT_New_Face(ft, pdf_font_file(), 0, &face) != 0) {
      lib->FT_Done_FreeType(ft);
      return nullptr;
    }
    cairo_font_face_t* f = lib->cairo_ft_font_face_create_for_ft_face(face, 0);
    if (lib->cairo_font_face_status(f) != CAIRO_STATUS_SUCCESS) return nullptr;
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

bool set_pdf_libraries(const std::string& cairo, const std::string& freetype) {
  std::lock_guard lock(libraries_mutex);
  if (lib) return false;
  cairo_file = cairo;
  freetype_file = freetype;
  return true;
}

const char* pdf_font_file() {
  return DUNMARIS_PDF_FONT;
}

bool write_pdf(const std::vector<std::vector<std::string>>& pages, const TextPages& look,
               const PdfSink& sink, std::string& why) {
  if (!load_libraries(why)) return false;
  cairo_font_face_t* font = the_font();
  if (!font) {
    why = std::string("the font ") + pdf_font_file() + " cannot be read";
    return false;
  }

  Sinking sinking{&sink};
  cairo_surface_t* surface =
      lib->cairo_pdf_surface_create_for_stream(to_sink, &sinking, look.width, look.height);
  if (!look.created.empty())
    lib->cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATE_DATE,
                                        (look.created + "T00:00:00").c_str());
  cairo_t* cr = lib->cairo_create(surface);
  lib->cairo_set_font_face(cr, font);

  // The font's advance at size 1 gives the size at which the columns just
  // fill the width between the margins.
  cairo_font_options_t* options = lib->cairo_font_options_create();
  lib->cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  lib->cairo_set_font_options(cr, options);
  lib->cairo_font_options_destroy(options);
  lib->cairo_set_font_size(cr, 1000);
  cairo_text_extents_t em;
  lib->cairo_text_extents(cr, "M", &em);
  const double advance = em.x_advance / 1000;  // of a font of size 1
  const double across = look.width - 2 * look.margin;
  const double size = advance > 0 && look.columns > 0 ? across / (look.columns * advance) : 10;
  lib->cairo_set_font_size(cr, size);
  cairo_font_extents_t fe;
  lib->cairo_font_extents(cr, &fe);
  const double pitch = (look.height - 2 * look.margin) / (look.lines > 0 ? look.lines : 1);
  lib->cairo_set_source_rgb(cr, 0, 0, 0);

  const size_t per_page = size_t(look.lines > 0 ? look.lines : 1);
  bool any = false;
  for (const auto& page : pages) {
    // A page longer than the look allows goes on over further sheets.
    for (size_t from = 0; from == 0 || from < page.size(); from += per_page) {
      for (size_t n = 0; n < per_page && from + n < page.size(); ++n) {
        std::string text = drawable(page[from + n]);
        if (text.empty()) continue;
        lib->cairo_move_to(cr, look.margin, look.margin + double(n) * pitch + fe.ascent);
        lib->cairo_show_text(cr, text.c_str());
      }
      lib->cairo_show_page(cr);
      any = true;
    }
  }
  if (!any) lib->cairo_show_page(cr);
  cairo_status_t drawn = lib->cairo_status(cr);
  lib->cairo_destroy(cr);
  lib->cairo_surface_finish(surface);
  cairo_status_t written = lib->cairo_surface_status(surface);
  lib->cairo_surface_destroy(surface);
  if (sinking.failed) {
    why = "the document could not be written";
    return false;
  }
  if (drawn != CAIRO_STATUS_SUCCESS || written != CAIRO_STATUS_SUCCESS) {
    why = lib->cairo_status_to_string(drawn != CAIRO_STATUS_SUCCESS ? drawn : written);
    return false;
  }
  return true;
}

}  // namespace rt
