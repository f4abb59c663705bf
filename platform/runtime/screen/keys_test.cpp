// Key names both ways, and what single bytes of terminal input mean.
#include "screen/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rt {
namespace {

// Checks the conversion between keys and their names, then the decoding of raw terminal bytes into
// keys. The name tests cover printing, parsing, fixed codes, alternative spellings and refused
// text. The byte tests look first at single bytes through key_from_byte, then at whole sequences
// through InputBytes, which remembers earlier bytes and so can fold several into one key.
TEST(KeyNames, PrintAndParseAreOneTable) {
  struct Case {
    Key key;
    const char* name;
  } cases[] = {
      {key::F4, "F4"},         {key::F(12), "F12"},
      {key::ctrl('f'), "C-f"}, {key::Interrupt, "C-c"},
      {key::Help, "C-w"},      {key::Escape, "Escape"},
      {key::Return, "Return"}, {key::Tab, "Tab"},
      {key::BackTab, "BTab"},  {key::Up, "Up"},
      {key::Down, "Down"},     {key::Left, "Left"},
      {key::Right, "Right"},   {key::Home, "Home"},
      {key::End, "End"},       {key::Backspace, "BSpace"},
      {key::Delete, "Delete"}, {key::PageUp, "PgUp"},
      {key::PageDown, "PgDn"}, {key::of('a'), "a"},
      {key::of('Z'), "Z"},     {key::of(' '), "Space"},
      {key::of('-'), "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(key_name(c.key), c.name);
    EXPECT_EQ(parse_key(c.name), c.key);
  }
}

TEST(KeyNames, CodesTheProgramsRelyOn) {
  // Control letters take their place in the alphabet, in either case: f is 6, c is 3, w is 23.
  EXPECT_EQ(key::F4.code, 3004);
  EXPECT_EQ(key::ctrl('f').code, 6);
  EXPECT_EQ(key::ctrl('F').code, 6);
  EXPECT_EQ(key::Interrupt.code, 3);
  EXPECT_EQ(key::Help.code, 23);
  EXPECT_EQ(key::Accept.code, 27);
}

TEST(KeyNames, OtherSpellingsAndNonsense) {
  // These spellings are only read: "Enter" parses to Return, which prints as "Return".
  EXPECT_EQ(parse_key("Enter"), key::Return);
  EXPECT_EQ(parse_key("Esc"), key::Escape);
  EXPECT_EQ(parse_key("S-Tab"), key::BackTab);
  EXPECT_EQ(parse_key("^F"), key::ctrl('f'));
  // F0 and F13 lie just outside F1 to F12, and "Return2" shows that trailing text spoils a valid
  // name.
  for (const char* bad : {"", "F0", "F13", "C-", "C-1", "Fx", "Return2", "ab"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(parse_key(bad), std::nullopt);
  }
  EXPECT_EQ(key_name(Key(9999)), "Key(9999)");
}

TEST(KeyBytes, WhatRawInputMeans) {
  struct Case {
    // An int keeps 0xc3 at 195, where a signed char would make it negative.
    int byte;
    std::optional<Key> key;
  } cases[] = {
      {'\r', key::Return},   {'\n', key::Return},  {'\t', key::Tab},    {8, key::Backspace},
      {127, key::Backspace}, {27, key::Escape},    {3, key::Interrupt}, {6, key::ctrl('f')},
      {23, key::Help},       {'a', key::of('a')},  {'~', key::of('~')}, {' ', key::of(' ')},
      {0, std::nullopt},     {0xc3, std::nullopt}, {200, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    EXPECT_EQ(key_from_byte(c.byte), c.key);
  }
}

// Characters outside ASCII cannot go into a form: each is one key the
// runtime refuses (and so beeps at), however many bytes it takes.
TEST(KeyBytes, ACharacterOutsideAsciiIsOneUnknownKey) {
  using Keys = std::vector<std::string>;
  struct Case {
    const char* name;
    std::vector<int> bytes;
    Keys keys;
  } cases[] = {
      {"e acute in UTF-8, then a", {0xC3, 0xA9, 'a'}, {"Unknown", "a"}},
      {"euro sign, three bytes", {0xE2, 0x82, 0xAC}, {"Unknown"}},
      {"an emoji, four bytes, then Return", {0xF0, 0x9F, 0x98, 0x80, '\r'}, {"Unknown", "Return"}},
      {"e acute of an 8-bit character set", {0xE9, 'x'}, {"Unknown", "x"}},
      {"a byte that continues nothing", {0xA3}, {"Unknown"}},
      {"a cut-off sequence ends at the next ASCII byte",
       {0xE2, 0x82, 'b', 0x82},
       {"Unknown", "b", "Unknown"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh decoder for each case, since an unfinished sequence would carry over. E9 before x
    // must give Unknown at once, without waiting for more bytes.
    InputBytes in;
    Keys got;
    for (int b : c.bytes)
      if (auto k = in.key(b)) got.push_back(key_name(*k));
    EXPECT_EQ(got, c.keys);
  }
}

}  // namespace
}  // namespace rt
