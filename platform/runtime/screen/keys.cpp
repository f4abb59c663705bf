// The key name table: one list serves both parsing and printing.
#include "screen/keys.h"

#include <array>
#include <cctype>
#include <utility>

namespace rt {
namespace {

struct Named {
  Key key;
  std::string_view name;
};

// The first name of a key is the one printed; later ones are accepted too.
constexpr std::array kNames = {
    Named{key::Escape, "Escape"},
    Named{key::Escape, "Esc"},
    Named{key::Return, "Return"},
    Named{key::Return, "Enter"},
    Named{key::Tab, "Tab"},
    Named{key::BackTab, "BTab"},
    Named{key::BackTab, "S-Tab"},
    Named{key::Up, "Up"},
    Named{key::Down, "Down"},
    Named{key::Left, "Left"},
    Named{key::Right, "Right"},
    Named{key::Home, "Home"},
    Named{key::End, "End"},
    Named{key::Backspace, "BSpace"},
    Named{key::Backspace, "Backspace"},
    Named{key::Delete, "Delete"},
    Named{key::Delete, "DC"},
    Named{key::PageUp, "PgUp"},
    Named{key::PageUp, "PageUp"},
    Named{key::PageDown, "PgDn"},
    Named{key::PageDown, "PageDown"},
    Named{key::of(' '), "Space"},
    Named{key::Unknown, "Unknown"},
    Named{key::Resize, "Resize"},
};

}  // namespace

std::string key_name(Key k) {
  for (const Named& n : kNames)
    if (n.key == k) return std::string(n.name);
  // Appended rather than prepended: g++ 12 at -O3 reports a false
  // -Wrestrict on a literal put before a temporary string.
  if (k.code > 3000 && k.code <= 3012)
    return std::string("F").append(std::to_string(k.code - 3000));
  if (k.is_control()) return std::string("C-") + char('a' + k.code - 1);
  if (k.is_printable()) return std::string(1, k.ch());
  return "Key(" + std::to_string(k.code) + ")";
}

std::optional<Key> parse_key(std::string_view name) {
  if (name.size() == 1 && Key(static_cast<unsigned char>(name[0])).is_printable())
    return key::of(name[0]);
  for (const Named& n : kNames)
    if (n.name == name) return n.key;
  if (name.size() == 3 && (name.substr(0, 2) == "C-" || name.substr(0, 2) == "c-") &&
      std::isalpha(static_cast<unsigned char>(name[2])))
    return key::ctrl(name[2]);
  if (name.size() == 2 && name[0] == '^' && std::isalpha(static_cast<unsigned char>(name[1])))
    return key::ctrl(name[1]);
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int n = 0;
    for (char c : name.substr(1)) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 12) return key::F(n);
  }
  return std::nullopt;
}

std::optional<Key> key_from_byte(int byte) {
  switch (byte) {
    case '\r':
    case '\n':
      return key::Return;
    case '\t':
      return key::Tab;
    case 8:
    case 127:
      return key::Backspace;
    case 27:
      return key::Escape;
    default:
      break;
  }
  Key k(byte);
  if (k.is_control() || k.is_printable()) return k;
  return std::nullopt;
}

std::optional<Key> InputBytes::key(int byte) {
  if (byte < 0x80) {
    continuation_ = 0;
    return key_from_byte(byte);
  }
  if (byte < 0xC0 && continuation_ > 0) {
    --continuation_;
    return std::nullopt;
  }
  // A lead byte says how many follow; any other byte is a character alone.
  continuation_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC0 ? 1 : 0;
  return key::Unknown;
}

}  // namespace rt
