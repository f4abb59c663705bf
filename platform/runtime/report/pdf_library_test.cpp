// The PDF writer's libraries, cairo and FreeType, loaded at the first PDF:
// none before it, and a library that cannot be loaded, or lacks a function,
// is an error of the PDF with nothing written, not a crash. This program
// links neither library, so what is in the process is what the writer
// loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "report/pdf.h"

namespace rt {
namespace {

bool in_process(const char* file) {
  void* h = dlopen(file, RTLD_LAZY | RTLD_NOLOAD);
  if (h) dlclose(h);
  return h != nullptr;
}

// Writes a one-page PDF: whether it was written, the reason when not, and
// the bytes the sink was given.
struct Written {
  bool ok = false;
  std::string why, bytes;
};

Written write_one() {
  Written w;
  w.ok = write_pdf(
      {{"BLENDER SCHEDULE"}}, TextPages{},
      [&](std::string_view b) {
        w.bytes.append(b);
        return true;
      },
      w.why);
  return w;
}

TEST(PdfLibraries, ALibraryThatCannotBeLoadedFailsThePdf) {
  ASSERT_TRUE(set_pdf_libraries("libcairo-dunmaris-none.so.2", "libfreetype.so.6"));
  Written w = write_one();
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.why.rfind("the PDF library libcairo-dunmaris-none.so.2 cannot be loaded: "
                        "libcairo-dunmaris-none.so.2: cannot open shared object file",
                        0),
            0u)
      << w.why;
  EXPECT_EQ(w.bytes, "");

  ASSERT_TRUE(set_pdf_libraries("libcairo.so.2", "libfreetype-dunmaris-none.so.6"));
  w = write_one();
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.why.rfind("the PDF library libfreetype-dunmaris-none.so.6 cannot be loaded: ", 0), 0u)
      << w.why;
  EXPECT_EQ(w.bytes, "");
}

TEST(PdfLibraries, ALibraryWithoutItsFunctionsFailsThePdf) {
  // Libraries that load but are not the ones named. (Not libcairo for
  // FreeType: a library's symbols are looked up in those it needs too.)
  ASSERT_TRUE(set_pdf_libraries("libfreetype.so.6", "libfreetype.so.6"));
  Written w = write_one();
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.why.rfind("the PDF library libfreetype.so.6 lacks the function cairo_", 0), 0u)
      << w.why;
  ASSERT_TRUE(set_pdf_libraries("libcairo.so.2", "libsqlite3.so.0"));
  w = write_one();
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.why.rfind("the PDF library libsqlite3.so.0 lacks the function FT_", 0), 0u) << w.why;
  EXPECT_EQ(w.bytes, "");
}

// Last: once loaded, the libraries stay for the life of the process.
TEST(PdfLibraries, TheFirstPdfLoadsThemOnce) {
  ASSERT_TRUE(set_pdf_libraries("libcairo.so.2", "libfreetype.so.6"));
  Written w = write_one();
  EXPECT_TRUE(w.ok) << w.why;
  EXPECT_EQ(w.bytes.rfind("%PDF-", 0), 0u);
  EXPECT_TRUE(in_process("libcairo.so.2"));
  EXPECT_TRUE(in_process("libfreetype.so.6"));
  EXPECT_FALSE(set_pdf_libraries("libcairo-dunmaris-none.so.2", "libfreetype.so.6"));
  EXPECT_TRUE(write_one().ok);
}

}  // namespace
}  // namespace rt
