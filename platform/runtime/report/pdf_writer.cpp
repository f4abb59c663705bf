// The PDF of text pages, written by this file itself: one TrueType font read
// from its file and embedded whole (a CID font with two-byte glyph codes, its
// map back to characters so that the text can be searched and copied), each
// page's lines drawn at their places in a content stream compressed with
// zlib, which is loaded at the first PDF. Pages are written as they come and
// only the page being drawn is held; the objects that name every page (the
// page tree, the font's widths and character map) are written after them.
//
// Sizes and places are those of a line of the font drawn from the top
// margin down: the font sized so that `columns` advances fill the width
// between the margins, the lines `lines` to the height between them, each
// line's baseline the font's ascent below the top of its place.
#include <dlfcn.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "report/pdf.h"

#ifndef DUNMARIS_PDF_FONT
#define DUNMARIS_PDF_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
#endif

namespace rt {
namespace {

// zlib is loaded at the first PDF, not linked: a program that never writes
// one never maps it. Every call goes through the table `z`, whose members
// have the types of zlib's own prototypes; it is filled once, every
// function checked, and kept for the life of the process.
#define DUNMARIS_ZLIB_FUNCTIONS(X) \
  X(deflateInit_)                  \
  X(deflate)                       \
  X(deflateReset)                  \
  X(deflateEnd)                    \
  X(deflateBound)

struct Zlib {
#define DUNMARIS_PDF_MEMBER(f) decltype(&::f) f = nullptr;
  DUNMARIS_ZLIB_FUNCTIONS(DUNMARIS_PDF_MEMBER)
#undef DUNMARIS_PDF_MEMBER
};

// Set under library_mutex by load_zlib() and never changed after.
const Zlib* z = nullptr;
std::mutex library_mutex;
std::string zlib_file = "libz.so.1";  // set_pdf_library()

bool load_zlib(std::string& why) {
  std::lock_guard lock(library_mutex);
  if (z) return true;
  void* h = dlopen(zlib_file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* e = dlerror();
    why = "the PDF library " + zlib_file + " cannot be loaded: " + (e ? e : "unknown error");
    return false;
  }
  static Zlib table;
#define DUNMARIS_PDF_RESOLVE(f)                                       \
  table.f = reinterpret_cast<decltype(table.f)>(dlsym(h, #f));        \
  if (!table.f) {                                                     \
    table = Zlib();                                                   \
    why = "the PDF library " + zlib_file + " lacks the function " #f; \
    return false;                                                     \
  }
  DUNMARIS_ZLIB_FUNCTIONS(DUNMARIS_PDF_RESOLVE)
#undef DUNMARIS_PDF_RESOLVE
  z = &table;
  return true;
}

// Compresses with the zlib stream `s` (reset for each stream).
bool deflated(z_stream& s, std::string_view in, std::string& out) {
  if (z->deflateReset(&s) != Z_OK) return false;
  out.resize(z->deflateBound(&s, uLong(in.size())));
  s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  s.avail_in = uInt(in.size());
  s.next_out = reinterpret_cast<Bytef*>(out.data());
  s.avail_out = uInt(out.size());
  if (z->deflate(&s, Z_FINISH) != Z_STREAM_END) return false;
  out.resize(out.size() - s.avail_out);
  return true;
}

// --- the font -----------------------------------------------------------------

std::uint16_t u16(const std::string& d, size_t at) {
  return at + 2 <= d.size() ? std::uint16_t((std::uint8_t(d[at]) << 8) | std::uint8_t(d[at + 1]))
                            : 0;
}
std::int16_t s16(const std::string& d, size_t at) {
  return std::int16_t(u16(d, at));
}
std::uint32_t u32(const std::string& d, size_t at) {
  return (std::uint32_t(u16(d, at)) << 16) | u16(d, at + 2);
}

// What the PDF needs of a TrueType font: its file, its metrics in font
// units, the advance of each glyph and the glyph of each character.
struct Font {
  std::string file;
  std::string name = "DejaVuSansMono";
  int units = 2048;  // per em
  int x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  int ascender = 0, descender = 0;
  int italic = 0;
  bool fixed_pitch = false;
  std::vector<std::uint16_t> advances;            // by glyph
  std::vector<std::uint16_t> bmp;                 // glyph of each character below U+10000
  std::map<std::uint32_t, std::uint16_t> beyond;  // and of those above

  std::uint16_t glyph(std::uint32_t c) const {
    if (c < 0x10000) return bmp[c];
    auto at = beyond.find(c);
    return at == beyond.end() ? 0 : at->second;
  }
  std::uint16_t advance(std::uint16_t g) const {
    return advances.empty() ? 0 : advances[std::min<size_t>(g, advances.size() - 1)];
  }
};

// Reads the tables the PDF needs; false when the file is no TrueType font.
bool read_font(const std::string& path, Font& f) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream ss;
  ss << in.rdbuf();
  f.file = ss.str();
  const std::string& d = f.file;
  if (d.size() < 12) return false;
  std::map<std::string, std::pair<size_t, size_t>> tables;
  for (size_t i = 0, n = u16(d, 4); i < n; ++i) {
    const size_t at = 12 + 16 * i;
    if (at + 16 > d.size()) return false;
    const size_t offset = u32(d, at + 8), length = u32(d, at + 12);
    if (offset + length > d.size()) return false;
    tables[d.substr(at, 4)] = {offset, length};
  }
  for (const char* t : {"head", "hhea", "hmtx", "cmap", "maxp"})
    if (!tables.count(t)) return false;
  const size_t head = tables["head"].first, hhea = tables["hhea"].first;
  f.units = u16(d, head + 18);
  f.x_min = s16(d, head + 36);
  f.y_min = s16(d, head + 38);
  f.x_max = s16(d, head + 40);
  f.y_max = s16(d, head + 42);
  f.ascender = s16(d, hhea + 4);
  f.descender = s16(d, hhea + 6);
  if (f.units == 0) return false;
  const size_t glyphs = u16(d, tables["maxp"].first + 4);
  const size_t metrics = std::max<size_t>(1, u16(d, hhea + 34));
  const size_t hmtx = tables["hmtx"].first;
  for (size_t g = 0; g < glyphs; ++g)
    f.advances.push_back(u16(d, hmtx + 4 * std::min(g, metrics - 1)));
  if (tables.count("post")) {
    const size_t post = tables["post"].first;
    f.italic = int(std::int32_t(u32(d, post + 4)) >> 16);
    f.fixed_pitch = u32(d, post + 12) != 0;
  }
  // The PostScript name (name 6), in the Macintosh encoding or UTF-16.
  if (tables.count("name")) {
    const size_t name = tables["name"].first, strings = name + u16(d, name + 4);
    for (size_t i = 0, n = u16(d, name + 2); i < n; ++i) {
      const size_t rec = name + 6 + 12 * i;
      if (u16(d, rec + 6) != 6) continue;
      const size_t len = u16(d, rec + 8), off = strings + u16(d, rec + 10);
      if (off + len > d.size()) continue;
      std::string s;
      const bool wide = u16(d, rec) == 3 || u16(d, rec) == 0;
      for (size_t k = 0; k < len; k += wide ? 2 : 1) {
        const unsigned c = wide ? u16(d, off + k) : std::uint8_t(d[off + k]);
        if (c > 0x20 && c < 0x7f && c != '/' && c != '(' && c != ')') s += char(c);
      }
      if (!s.empty()) {
        f.name = s;
        break;
      }
    }
  }
  // The character map: the Unicode table of 32-bit characters (format 12)
  // if there is one, else the one of the basic plane (format 4).
  f.bmp.assign(0x10000, 0);
  const size_t cmap = tables["cmap"].first;
  size_t best = 0;
  int best_format = 0;
  for (size_t i = 0, n = u16(d, cmap + 2); i < n; ++i) {
    const size_t rec = cmap + 4 + 8 * i;
    const unsigned platform = u16(d, rec), encoding = u16(d, rec + 2);
    const size_t sub = cmap + u32(d, rec + 4);
    const bool unicode = platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10));
    const int format = u16(d, sub);
    if (unicode && (format == 12 || (format == 4 && best_format != 12))) {
      best = sub;
      best_format = format;
    }
  }
  if (best_format == 4) {
    const size_t segs = u16(d, best + 6) / 2;
    const size_t ends = best + 14, starts = ends + 2 * segs + 2, deltas = starts + 2 * segs,
                 ranges = deltas + 2 * segs;
    for (size_t s = 0; s < segs; ++s) {
      const unsigned end = u16(d, ends + 2 * s), start = u16(d, starts + 2 * s);
      const unsigned delta = u16(d, deltas + 2 * s), range = u16(d, ranges + 2 * s);
      for (unsigned c = start; c <= end && c < 0xffff; ++c) {
        unsigned g;
        if (range == 0) {
          g = (c + delta) & 0xffff;
        } else {
          const size_t at = ranges + 2 * s + range + 2 * (c - start);
          g = u16(d, at);
          if (g) g = (g + delta) & 0xffff;
        }
        f.bmp[c] = std::uint16_t(g < glyphs ? g : 0);
      }
    }
  } else if (best_format == 12) {
    for (size_t i = 0, n = u32(d, best + 12); i < n; ++i) {
      const size_t group = best + 16 + 12 * i;
      const std::uint32_t first = u32(d, group), last = u32(d, group + 4), g0 = u32(d, group + 8);
      for (std::uint32_t c = first; c <= last && c <= 0x10ffff; ++c) {
        const std::uint32_t g = g0 + (c - first);
        if (g >= glyphs) continue;
        if (c < 0x10000)
          f.bmp[c] = std::uint16_t(g);
        else
          f.beyond[c] = std::uint16_t(g);
      }
    }
  } else {
    return false;
  }
  return true;
}

// The font, read at the first PDF and kept for the life of the process,
// with its file compressed for embedding. A font that cannot be read is
// not kept as such: the next PDF looks for it again, so that a clerk who
// has the font installed meanwhile need not leave the program.
struct LoadedFont {
  Font font;
  std::string deflated_file;
};
std::mutex font_mutex;
std::string font_file = DUNMARIS_PDF_FONT;        // set_pdf_font_file()
std::unique_ptr<const LoadedFont> the_font_read;  // once read

// The font, or null when it cannot be read.
const LoadedFont* the_font() {
  std::lock_guard lock(font_mutex);
  if (the_font_read) return the_font_read.get();
  auto l = std::make_unique<LoadedFont>();
  if (!read_font(font_file, l->font)) return nullptr;
  z_stream s{};
  if (z->deflateInit_(&s, Z_BEST_COMPRESSION, ZLIB_VERSION, int(sizeof(z_stream))) != Z_OK)
    return nullptr;
  const bool ok = deflated(s, l->font.file, l->deflated_file);
  z->deflateEnd(&s);
  if (!ok) return nullptr;
  the_font_read = std::move(l);
  return the_font_read.get();
}

// --- the text -----------------------------------------------------------------

// Each byte of a line as one character: valid UTF-8 sequences as they
// stand, control characters as ".", other bytes as Latin-1.
void characters(std::string_view line, std::vector<std::uint32_t>& out) {
  out.clear();
  size_t i = 0;
  while (i < line.size()) {
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c < 0x20 || c == 0x7f) {
      out.push_back('.');
      ++i;
      continue;
    }
    if (c < 0x80) {
      out.push_back(c);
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
      std::uint32_t u = c & (n == 2 ? 0x1f : n == 3 ? 0x0f : 0x07);
      for (size_t k = 1; k < n; ++k)
        u = (u << 6) | (static_cast<unsigned char>(line[i + k]) & 0x3f);
      out.push_back(u);
      i += n;
      continue;
    }
    out.push_back(c < 0xa0 ? '.' : c);  // a control character of Latin-1, or the letter
    ++i;
  }
}

// A number as the content streams write it: at most four decimals, no
// trailing zeros.
void number(std::string& out, double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string_view s = buf;
  while (s.back() == '0') s.remove_suffix(1);
  if (s.back() == '.') s.remove_suffix(1);
  if (s == "-0") s = "0";
  out += s;
}

}  // namespace

// --- the document ------------------------------------------------------------------

struct PdfWriter::Doc {
  // Objects of fixed numbers; the pages' follow, two each (the page, its
  // contents).
  enum : long {
    kCatalog = 1,
    kPages,
    kType0,
    kCidFont,
    kDescriptor,
    kFontFile,
    kToUnicode,
    kInfo,
    kFirstPage
  };

  TextPages look;
  PdfSink sink;
  const LoadedFont* font = nullptr;
  z_stream zs{};
  bool zs_open = false;
  long long written = 0;
  std::vector<long long> offsets;  // by object number
  long pages = 0;
  double size = 10, pitch = 12, ascent = 0;
  std::map<std::uint16_t, std::uint32_t> used;  // glyph, the character it was drawn for
  std::string content, packed, object;
  std::vector<std::uint32_t> chars;
  bool failed = false;

  bool put(std::string_view b) {
    if (failed) return false;
    if (!sink(b)) {
      failed = true;
      return false;
    }
    written += (long long)b.size();
    return true;
  }
  bool begin_object(long n) {
    if (offsets.size() <= size_t(n)) offsets.resize(size_t(n) + 1, 0);
    offsets[size_t(n)] = written;
    return put(std::to_string(n) + " 0 obj\n");
  }
  bool stream_object(long n, const std::string& dict_extra, const std::string& data,
                     bool compress) {
    if (!begin_object(n)) return false;
    const std::string* body = &data;
    if (compress) {
      if (!deflated(zs, data, packed)) {
        failed = true;
        return false;
      }
      body = &packed;
    }
    std::string head = "<< /Length " + std::to_string(body->size()) + dict_extra +
                       (compress ? " /Filter /FlateDecode" : "") + " >>\nstream\n";
    return put(head) && put(*body) && put("\nendstream\nendobj\n");
  }
  bool plain_object(long n, const std::string& text) {
    return begin_object(n) && put(text) && put("\nendobj\n");
  }

  // One sheet: up to look.lines lines from `from`.
  bool sheet(const std::vector<std::string>& lines, size_t from) {
    const size_t per = size_t(look.lines > 0 ? look.lines : 1);
    content.clear();
    content += "BT\n/F1 ";
    number(content, size);
    content += " Tf\n";
    for (size_t n = 0; n < per && from + n < lines.size(); ++n) {
      characters(lines[from + n], chars);
      if (chars.empty()) continue;
      content += "1 0 0 1 ";
      number(content, look.margin);
      content += ' ';
      number(content, look.height - (look.margin + double(n) * pitch + ascent));
      content += " Tm (";
      for (std::uint32_t c : chars) {
        const std::uint16_t g = font->font.glyph(c);
        used.emplace(g, c);
        for (unsigned char b :
             {static_cast<unsigned char>(g >> 8), static_cast<unsigned char>(g)}) {
          if (b == '(' || b == ')' || b == '\\') {
            content += '\\';
            content += char(b);
          } else if (b == '\r') {
            content += "\\r";
          } else if (b == '\n') {
            content += "\\n";
          } else {
            content += char(b);
          }
        }
      }
      content += ") Tj\n";
    }
    content += "ET\n";
    const long page = kFirstPage + 2 * pages, contents = page + 1;
    ++pages;
    std::string p = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    number(p, look.width);
    p += ' ';
    number(p, look.height);
    p += "] /Resources << /Font << /F1 3 0 R >> >> /Contents " + std::to_string(contents) +
         " 0 R >>";
    return plain_object(page, p) && stream_object(contents, "", content, true);
  }

  bool finish() {
    const Font& f = font->font;
    auto em = [&](int units) { return double(units) * 1000.0 / f.units; };
    std::string s;
    // The font: Type 0 over a CID font whose codes are its glyphs.
    s = "<< /Type /Font /Subtype /Type0 /BaseFont /" + f.name +
        " /Encoding /Identity-H /DescendantFonts [4 0 R] /ToUnicode 7 0 R >>";
    if (!plain_object(kType0, s)) return false;
    const std::uint16_t m = f.glyph('M');
    const long dw = std::lround(em(f.advance(m)));
    s = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + f.name +
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
        " /FontDescriptor 5 0 R /CIDToGIDMap /Identity /DW " +
        std::to_string(dw) + " /W [";
    for (auto [g, c] : used) {
      const long w = std::lround(em(f.advance(g)));
      // Appended, not " " + ...: g++ 12 at -O3 reports a false -Wrestrict there.
      if (w != dw)
        s.append(" ").append(std::to_string(g)).append(" [").append(std::to_string(w)).append("]");
    }
    s += " ] >>";
    if (!plain_object(kCidFont, s)) return false;
    s = "<< /Type /FontDescriptor /FontName /" + f.name + " /Flags " +
        std::to_string((f.fixed_pitch ? 1 : 0) + 4) + " /FontBBox [";
    for (int v : {f.x_min, f.y_min, f.x_max, f.y_max})
      s.append(" ").append(std::to_string(std::lround(em(v))));
    s += " ] /ItalicAngle " + std::to_string(f.italic) + " /Ascent " +
         std::to_string(std::lround(em(f.ascender))) + " /Descent " +
         std::to_string(std::lround(em(f.descender))) + " /CapHeight " +
         std::to_string(std::lround(em(f.ascender))) + " /StemV 80 /FontFile2 6 0 R >>";
    if (!plain_object(kDescriptor, s)) return false;
    if (!begin_object(kFontFile) ||
        !put("<< /Length " + std::to_string(font->deflated_file.size()) + " /Length1 " +
             std::to_string(f.file.size()) + " /Filter /FlateDecode >>\nstream\n") ||
        !put(font->deflated_file) || !put("\nendstream\nendobj\n"))
      return false;
    // The map from glyphs back to characters, for search and copy.
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    auto hex4 = [](unsigned v) {
      char b[8];
      std::snprintf(b, sizeof b, "%04X", v & 0xffff);
      return std::string(b);
    };
    std::vector<std::pair<std::uint16_t, std::uint32_t>> map(used.begin(), used.end());
    for (size_t from = 0; from < map.size(); from += 100) {
      const size_t n = std::min<size_t>(100, map.size() - from);
      cmap += std::to_string(n) + " beginbfchar\n";
      for (size_t i = from; i < from + n; ++i) {
        const std::uint32_t c = map[i].second;
        std::string u = c < 0x10000 ? hex4(c)
                                    : hex4(0xd800 + ((c - 0x10000) >> 10)) +
                                          hex4(0xdc00 + ((c - 0x10000) & 0x3ff));
        cmap.append("<").append(hex4(map[i].first)).append("> <").append(u).append(">\n");
      }
      cmap += "endbfchar\n";
    }
    cmap += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    if (!stream_object(kToUnicode, "", cmap, true)) return false;
    // The page tree, the catalog and the document's information.
    s = "<< /Type /Pages /Kids [";
    for (long p = 0; p < pages; ++p) s += " " + std::to_string(kFirstPage + 2 * p) + " 0 R";
    s += " ] /Count " + std::to_string(pages) + " >>";
    if (!plain_object(kPages, s)) return false;
    if (!plain_object(kCatalog, "<< /Type /Catalog /Pages 2 0 R >>")) return false;
    s = "<< /Producer (Dunmaris report writer)";
    if (look.created.size() == 10)
      s += " /CreationDate (D:" + look.created.substr(0, 4) + look.created.substr(5, 2) +
           look.created.substr(8, 2) + "000000Z)";
    s += " >>";
    if (!plain_object(kInfo, s)) return false;
    // The cross-reference table: where each object begins.
    const long long xref = written;
    std::string x = "xref\n0 " + std::to_string(offsets.size()) + "\n0000000000 65535 f \n";
    char entry[32];
    for (size_t n = 1; n < offsets.size(); ++n) {
      std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", offsets[n]);
      x += entry;
      if (x.size() > 64 * 1024) {
        if (!put(x)) return false;
        x.clear();
      }
    }
    x += "trailer\n<< /Size " + std::to_string(offsets.size()) +
         " /Root 1 0 R /Info 8 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return put(x);
  }
};

PdfWriter::PdfWriter(const TextPages& look, PdfSink sink) : doc_(std::make_unique<Doc>()) {
  doc_->look = look;
  doc_->sink = std::move(sink);
}

PdfWriter::~PdfWriter() {
  if (doc_->zs_open) z->deflateEnd(&doc_->zs);
}

bool PdfWriter::begin(std::string& why) {
  Doc& d = *doc_;
  if (!load_zlib(why)) return false;
  d.font = the_font();
  if (!d.font) {
    why = "the font " + pdf_font_file() + " cannot be read";
    return false;
  }
  // Fast compression: the text of a page packs well at any level, and a
  // month's schedule is thousands of pages.
  if (z->deflateInit_(&d.zs, 3, ZLIB_VERSION, int(sizeof(z_stream))) != Z_OK) {
    why = "the PDF cannot be compressed";
    return false;
  }
  d.zs_open = true;
  const Font& f = d.font->font;
  // The advance of a character at size 1 gives the size at which the
  // columns just fill the width between the margins.
  const double advance = double(f.advance(f.glyph('M'))) / f.units;
  const double across = d.look.width - 2 * d.look.margin;
  d.size = advance > 0 && d.look.columns > 0 ? across / (d.look.columns * advance) : 10;
  d.pitch = (d.look.height - 2 * d.look.margin) / (d.look.lines > 0 ? d.look.lines : 1);
  d.ascent = double(f.ascender) / f.units * d.size;
  if (!d.put("%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")) {
    why = "the document could not be written";
    return false;
  }
  return true;
}

bool PdfWriter::page(const std::vector<std::string>& lines, std::string& why) {
  Doc& d = *doc_;
  const size_t per = size_t(d.look.lines > 0 ? d.look.lines : 1);
  // A page longer than the look allows goes on over further sheets.
  for (size_t from = 0; from == 0 || from < lines.size(); from += per) {
    if (!d.sheet(lines, from)) {
      why = "the document could not be written";
      return false;
    }
  }
  return true;
}

bool PdfWriter::finish(std::string& why) {
  Doc& d = *doc_;
  if (d.pages == 0 && !d.sheet({}, 0)) {
    why = "the document could not be written";
    return false;
  }
  if (!d.finish()) {
    why = "the document could not be written";
    return false;
  }
  return true;
}

bool write_pdf(const std::vector<std::vector<std::string>>& pages, const TextPages& look,
               const PdfSink& sink, std::string& why) {
  PdfWriter w(look, sink);
  if (!w.begin(why)) return false;
  for (const auto& p : pages)
    if (!w.page(p, why)) return false;
  return w.finish(why);
}

bool set_pdf_library(const std::string& zlib) {
  std::lock_guard lock(library_mutex);
  if (z) return false;
  zlib_file = zlib;
  return true;
}

std::string pdf_font_file() {
  std::lock_guard lock(font_mutex);
  return font_file;
}

void set_pdf_font_file(const std::string& path) {
  std::lock_guard lock(font_mutex);
  font_file = path;
  the_font_read.reset();
}

}  // namespace rt
