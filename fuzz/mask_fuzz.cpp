// Fuzz target: numeric and date masks.
//
// Input: "mask\nvalue\ndate". Any mask must format any value without a
// fault; NULL gives blanks over the mask's width; a mask without "<" gives
// exactly its width. For masks of the characters "#&<-,." and the literal
// "X", the text written must read back (the digits, the point and the sign,
// the rest dropped) as the value rounded to the mask's decimals, with the
// sign only where the mask has a "-"; asterisks only when the digits or the
// sign have no room. A "&" run followed by a longer "<" run writes what the
// "<" run alone writes, except that zero keeps one "0".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "format/mask.h"
#include "fuzz_target.h"
#include "reference_decimal.h"

namespace {

[[noreturn]] void finding(const std::string& what, const std::string& ours,
                          const std::string& expected) {
  std::fprintf(stderr, "MISMATCH %s\n  mask gives: \"%s\"\n  expected:   \"%s\"\n", what.c_str(),
               ours.c_str(), expected.c_str());
  std::abort();
}

bool plain_mask(std::string_view m) {
  return m.find_first_not_of("#&<-,.X") == std::string_view::npos;
}

// The masks are parsed here, not through format()'s cache of the programs'
// few masks, which would grow with every mask the fuzzer makes up.
std::string formatted(const rt::Numeric& v, std::string_view mask) {
  return rt::format_number(v, rt::parse_mask(mask));
}

void check_number(std::string_view mask, const rt::Number& n) {
  const std::string out = formatted(rt::Numeric(n), mask);
  const std::string what = "mask \"" + std::string(mask) + "\" value " + n.to_string();
  rt::MaskSpec spec = rt::parse_mask(mask);
  if (out.size() > mask.size()) finding(what + ": longer than the mask", out, "");
  if (mask.find('<') == std::string_view::npos && out.size() != mask.size())
    finding(what + ": not the mask's width", out, std::string(mask.size(), '#'));
  if (!plain_mask(mask) || mask.empty()) return;  // an empty mask writes nothing at all

  // What the value is at the mask's decimals.
  ref::RefDec v = ref::read(n.to_string(), ref::kMaxScale).value;
  ref::RefDec r = ref::round_to(v, spec.frac_positions);
  bool has_minus = false;
  for (size_t i = 0; i < mask.size() && mask[i] != '.'; ++i) has_minus |= mask[i] == '-';
  int capacity = spec.int_positions - (has_minus ? 1 : 0);
  int whole = r.whole_digits();

  if (out == std::string(mask.size(), '*')) {
    bool no_room = whole > capacity || (r.neg && has_minus);
    if (!no_room) finding(what + ": asterisks though the digits fit", out, "digits");
    return;
  }
  if (whole > capacity) finding(what + ": digits without room", out, "asterisks");

  // Read the text back.
  std::string digits;
  bool point = false, minus = false;
  int decimals = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    char c = out[i];
    if (c >= '0' && c <= '9') {
      digits += c;
      if (point) ++decimals;
    } else if (c == '.' && !point && spec.items.size() > 0) {
      point = true;
    } else if (c == '-') {
      if (minus || !digits.empty()) finding(what + ": a minus after the digits", out, "");
      minus = true;
    }
  }
  if (decimals != spec.frac_positions)
    finding(what + ": " + std::to_string(decimals) + " decimals", out,
            std::to_string(spec.frac_positions) + " decimals");
  ref::RefDec back = ref::make(minus, digits, decimals);
  ref::RefDec expected = r;
  if (!has_minus) expected.neg = false;  // no sign position: the digits only
  if (ref::compare(back, expected) != 0)
    finding(what + ": reads back as " + back.text(), out, expected.text());

  // "&" ahead of a longer "<" run: as "<" alone writes it, zero as "0".
  size_t amps = mask.find_first_not_of('&');
  if (amps > 0 && amps != std::string_view::npos &&
      mask.find_first_not_of('<', amps) == std::string_view::npos && mask.size() - amps > amps) {
    std::string lefts(mask.size(), '<');
    std::string as_left = formatted(rt::Numeric(n), lefts);
    std::string want = r.is_zero() ? "0" : as_left;
    if (out != want) finding(what + ": not as \"" + lefts + "\"", out, want);
  }
}

void check_date(std::string_view mask, std::string_view date_bytes) {
  // A day of 0001-01-01 .. 9999-12-31 (day numbers count from 1970-01-01).
  unsigned long days = 0;
  for (char c : date_bytes) days = (days * 31 + (unsigned char)c) % 2932897;
  rt::Date d;
  d = rt::CalendarDate{int(days) - 719162};
  std::string out = rt::format(d, mask);
  if (out.size() != mask.size())
    finding("date mask \"" + std::string(mask) + "\" on " + d.to_text(), out, "the mask's width");
  rt::Date null;
  if (rt::format(null, mask) != std::string(mask.size(), ' '))
    finding("date mask \"" + std::string(mask) + "\" on NULL", rt::format(null, mask), "blanks");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 300) return 0;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t nl = in.find('\n');
  std::string_view mask = in.substr(0, nl), value, date;
  if (nl != std::string_view::npos) {
    std::string_view rest = in.substr(nl + 1);
    size_t nl2 = rest.find('\n');
    value = rest.substr(0, nl2);
    if (nl2 != std::string_view::npos) date = rest.substr(nl2 + 1);
  }
  if (formatted(rt::Numeric(), mask) != std::string(mask.size(), ' '))
    finding("NULL with mask \"" + std::string(mask) + "\"", formatted(rt::Numeric(), mask),
            "blanks");
  if (auto n = rt::Number::parse(value)) check_number(mask, *n);
  check_date(mask, date);
  return 0;
}
