// Keys as named values, with one name table for parsing and printing.
//
// Printable characters are their own codes (32..126), Control-A..Control-Z
// are 1..26, Escape is 27, the cursor and editing keys sit in the 2000s and
// the function keys F1..F12 are 3001..3012. Names read "a", "Space", "C-f",
// "Escape", "Return", "Tab", "BTab", "Up", "PgDn", "F4".
//
// What the keys mean to forms and menus: Escape accepts, Control-C is the
// interrupt, Control-W asks for help; Return, Tab and Down go to the next
// field, Up and Back-tab to the previous one.
#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

struct Key {
  int code = 0;

  constexpr Key() = default;
  constexpr explicit Key(int c) : code(c) {}

  constexpr bool is_printable() const { return code >= 32 && code <= 126; }
  constexpr bool is_control() const { return code >= 1 && code <= 26; }
  constexpr char ch() const {  // precondition: is_printable()
    assert(is_printable());
    return static_cast<char>(code);
  }

  friend constexpr bool operator==(Key, Key) = default;
};

namespace key {

// The key that types `c` (a printable character).
constexpr Key of(char c) {
  return Key(static_cast<unsigned char>(c));
}
// Control-`c`: ctrl('f') is code 6, ctrl('C') code 3.
constexpr Key ctrl(char c) {
  return Key((c | 0x20) - 'a' + 1);
}
constexpr Key F(int n) {
  return Key(3000 + n);
}

inline constexpr Key Escape{27};
inline constexpr Key Return{2000};
inline constexpr Key Tab{2001};
inline constexpr Key BackTab{2002};
inline constexpr Key Up{2003};
inline constexpr Key Down{2004};
inline constexpr Key Left{2005};
inline constexpr Key Right{2006};
inline constexpr Key Home{2007};
inline constexpr Key End{2008};
inline constexpr Key Backspace{2009};
inline constexpr Key Delete{2010};
inline constexpr Key PageUp{2011};
inline constexpr Key PageDown{2012};
// A key the runtime cannot take: a character outside printable ASCII, a
// key of the terminal that has no meaning here. Whoever reads it beeps.
inline constexpr Key Unknown{3900};
// The terminal changed its size. The screen draws itself anew at the new
// size; programs never see this key.
inline constexpr Key Resize{3901};
inline constexpr Key F1{3001}, F2{3002}, F3{3003}, F4{3004}, F5{3005}, F6{3006};
inline constexpr Key F7{3007}, F8{3008}, F9{3009}, F10{3010}, F11{3011}, F12{3012};

// What the keys mean.
inline constexpr Key Accept = Escape;
inline constexpr Key Interrupt{3};  // Control-C
inline constexpr Key Help{23};      // Control-W

}  // namespace key

// "F4", "C-f", "Return", "a", "Space"; "Key(1234)" for a code without a name.
std::string key_name(Key k);
// The inverse of key_name; also takes "Enter", "Esc", "S-Tab", "^F".
std::optional<Key> parse_key(std::string_view name);

// The key a terminal means by one byte of raw input: Return for CR and LF,
// Tab, Backspace for BS and DEL, Escape, Control keys, printable characters.
// Other bytes (the parts of UTF-8 characters) mean nothing.
std::optional<Key> key_from_byte(int byte);

// Raw input bytes as keys, one character at a time: key_from_byte for
// ASCII; a character outside it (a UTF-8 sequence, or a byte of an 8-bit
// character set) is key::Unknown once, its continuation bytes nothing.
class InputBytes {
 public:
  std::optional<Key> key(int byte);

 private:
  int continuation_ = 0;  // UTF-8 bytes still to come of the character
};

// Keys that move the cursor to the next or the previous field.
constexpr bool is_next_field_key(Key k) {
  return k == key::Return || k == key::Tab || k == key::Down;
}
constexpr bool is_previous_field_key(Key k) {
  return k == key::Up || k == key::BackTab;
}

}  // namespace rt
