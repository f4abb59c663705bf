// The PDF writer's library, zlib, loaded at the first PDF: not before it,
// and a library that cannot be loaded, or lacks a function, is an error of
// the PDF with nothing written, not a crash. This program does not link
// zlib, so what is in the process is what the writer loaded.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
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
  EXPECT_FALSE(in_process("libz.so.1")) << "loaded before the first PDF";
  ASSERT_TRUE(set_pdf_library("libz-dunmaris-none.so.1"));
  Written w = write_one();
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.why.rfind("the PDF library libz-dunmaris-none.so.1 cannot be loaded: "
                        "libz-dunmaris-none.so.1: cannot open shared object file",
                        0),
            0u)
      << w.why;
  EXPECT_EQ(w.bytes, "");
}

TEST(PdfLibraries, ALibraryWithoutItsFunctionsFailsThePdf) {
  // A library that loads but is not the one named.
  ASSERT_TRUE(set_pdf_library("libsqlite3.so.0"));
  Written w = write_one();
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.why.rfind("the PDF library libsqlite3.so.0 lacks the function deflate", 0), 0u)
      << w.why;
  EXPECT_EQ(w.bytes, "");
}

// Last: once loaded, the library stays for the life of the process.
TEST(PdfLibraries, TheFirstPdfLoadsItOnce) {
  ASSERT_TRUE(set_pdf_library("libz.so.1"));
  Written w = write_one();
  EXPECT_TRUE(w.ok) << w.why;
  EXPECT_EQ(w.bytes.rfind("%PDF-", 0), 0u);
  EXPECT_TRUE(in_process("libz.so.1"));
  EXPECT_FALSE(set_pdf_library("libz-dunmaris-none.so.1"));
  EXPECT_TRUE(write_one().ok);
}

// A font that cannot be read fails the PDF with its name, and is looked for
// again at the next PDF: a font installed meanwhile is used.
TEST(PdfLibraries, AFontThatCannotBeReadIsLookedForAgain) {
  const std::string installed = pdf_font_file();
  const std::string path = ::testing::TempDir() + "pdf_font_later.ttf";
  std::filesystem::remove(path);
  set_pdf_font_file(path);
  Written w = write_one();
  EXPECT_FALSE(w.ok);
  EXPECT_EQ(w.why, "the font " + path + " cannot be read");
  EXPECT_EQ(w.bytes, "");

  std::filesystem::copy_file(installed, path);
  w = write_one();
  EXPECT_TRUE(w.ok) << w.why;
  EXPECT_EQ(w.bytes.rfind("%PDF-", 0), 0u);
  std::filesystem::remove(path);
  set_pdf_font_file(installed);
}

}  // namespace
}  // namespace rt
