// SHA-256 against the standard's own examples, against sha256sum on the
// lengths where the padding changes, and fed in pieces of every size; each
// through the processor's SHA instructions (where it has them) and through
// the portable rounds.
#include "file/sha256.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace rt {
namespace {

// Checks the digests by comparing their hex text with values from three sources: constants in a
// table, the sha256sum program run on a temporary file, and the portable rounds. A helper hashes a
// whole string in one call, and another lists the ways of computing, so that the same expectations
// can run over each. The digest of a file is held to that of the same bytes in memory.
std::string digest(std::string_view s, bool processor_instructions = true) {
  Sha256 h(processor_instructions);
  h.update(s);
  return h.hex();
}

// Both ways of computing the rounds, where the processor has both.
std::vector<bool> ways() {
  if (Sha256().uses_processor_instructions()) return {true, false};
  return {false};
}

TEST(Sha256, TheStandardsExamples) {
  struct Case {
    std::string text;
    const char* hex;
  };
  // Padding adds at least 9 bytes: a marker byte and an 8-byte length. The 56-byte text thus needs
  // 65 and spills into a second block, while the 112-byte one ends at 121 of 128. A million bytes
  // are exactly 15,625 blocks, so their padding takes a block of its own.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
       "opqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  EXPECT_FALSE(Sha256(false).uses_processor_instructions());
  for (bool cpu : ways())
    for (const Case& c : cases)
      EXPECT_EQ(digest(c.text, cpu), c.hex)
          << c.text.substr(0, 20) << (cpu ? " (SHA instructions)" : "");
}

// What sha256sum, an implementation of its own, says of the same bytes.
std::string sha256sum_of(const std::string& bytes) {
  std::string path = (std::filesystem::temp_directory_path() / "sha256XXXXXX").string();
  int fd = ::mkstemp(path.data());
  EXPECT_GE(fd, 0);
  ::close(fd);
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before sha256sum reads it.
  std::ofstream(path, std::ios::binary) << bytes;
  std::string out;
  if (FILE* p = ::popen(("sha256sum " + path).c_str(), "r")) {
    char buf[128];
    size_t n = std::fread(buf, 1, sizeof buf, p);
    out.assign(buf, n);
    ::pclose(p);
  }
  std::filesystem::remove(path);
  return out.substr(0, 64);
}

TEST(Sha256, AgreesWithSha256sumWhereThePaddingChanges) {
  if (std::system("command -v sha256sum >/dev/null 2>&1") != 0) GTEST_SKIP() << "no sha256sum";
  std::mt19937 gen(7);
  // 55 bytes and 9 of padding fill one block of 64; 56 bytes need a second. The same step comes
  // again between 119 and 120.
  for (size_t len : {1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 1000, 65537}) {
    std::string bytes(len, '\0');
    for (char& c : bytes) c = char(gen());
    const std::string expected = sha256sum_of(bytes);
    for (bool cpu : ways()) EXPECT_EQ(digest(bytes, cpu), expected) << len << " bytes, " << cpu;
  }
}

TEST(Sha256, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
  std::string text;
  for (int i = 0; i < 300; ++i) text += char('a' + i % 26);
  const std::string whole = digest(text, false);
  for (bool cpu : ways())
    for (size_t piece : {1, 3, 63, 64, 65, 128, 299}) {
      Sha256 h(cpu);
      // substr() cuts the last piece to what is left: in pieces of 299, the second is a single
      // byte.
      for (size_t at = 0; at < text.size(); at += piece)
        h.update(std::string_view(text).substr(at, piece));
      EXPECT_EQ(h.hex(), whole) << "pieces of " << piece;
    }
  // A digest taken starts a new stream.
  Sha256 h;
  h.update("stale");
  (void)h.hex();
  h.update("abc");
  EXPECT_EQ(h.hex(), digest("abc"));
}

TEST(Sha256, OfAFile) {
  std::string path = (std::filesystem::temp_directory_path() / "sha256fileXXXXXX").string();
  int fd = ::mkstemp(path.data());
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::string bytes(200000, 'x');
  std::ofstream(path, std::ios::binary) << bytes;
  std::string hex, why;
  // No file has this length, so the check below shows that the call sets it.
  long long size = -1;
  ASSERT_TRUE(sha256_of_file(path, hex, size, why)) << why;
  EXPECT_EQ(hex, digest(bytes));
  EXPECT_EQ(size, 200000);
  std::filesystem::remove(path);
  EXPECT_FALSE(sha256_of_file(path, hex, size, why));
  EXPECT_EQ(why, "No such file or directory");
}

}  // namespace
}  // namespace rt
