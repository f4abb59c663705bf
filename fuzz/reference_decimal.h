// The fuzz targets' own decimal numbers: a plain, slow model of what the
// value layer promises, written from the rules and not from its code.
//
// A RefDec is a sign, a string of decimal digits (no leading zeros, "" for
// zero) and a scale; the arithmetic on the digit strings is schoolbook, of
// any length, so every result is first computed exactly and only then
// rounded by the value layer's rules:
//   - a number holds at most 38 significant digits and at most 38 decimals;
//   - a result that does not fit is rounded, halves away from zero, to
//     38 significant digits (and 38 decimals); it is an overflow when its
//     whole part has more than 38 digits;
//   - a sum or difference keeps the larger scale of the two, a product the
//     sum of the scales, as far as the 38 digits allow; a quotient keeps
//     the larger scale of the two and as many more decimals as the 38
//     digits allow, less the trailing zeros beyond the larger scale.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace ref {

constexpr int kDigits = 38;
constexpr int kMaxScale = 38;

// --- unsigned digit strings -------------------------------------------------

inline std::string strip(std::string s) {
  size_t i = 0;
  while (i < s.size() && s[i] == '0') ++i;
  return s.substr(i);
}

inline int ucmp(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

inline std::string uadd(const std::string& a, const std::string& b) {
  std::string out;
  int carry = 0;
  for (size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
    int d = carry;
    if (i < a.size()) d += a[a.size() - 1 - i] - '0';
    if (i < b.size()) d += b[b.size() - 1 - i] - '0';
    out.push_back(char('0' + d % 10));
    carry = d / 10;
  }
  std::reverse(out.begin(), out.end());
  return strip(out);
}

// precondition: a >= b
inline std::string usub(const std::string& a, const std::string& b) {
  std::string out;
  int borrow = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    int d = (a[a.size() - 1 - i] - '0') - borrow;
    if (i < b.size()) d -= b[b.size() - 1 - i] - '0';
    borrow = d < 0;
    if (d < 0) d += 10;
    out.push_back(char('0' + d));
  }
  std::reverse(out.begin(), out.end());
  return strip(out);
}

inline std::string umul(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return "";
  std::string acc(a.size() + b.size(), '0');
  for (size_t i = a.size(); i-- > 0;) {
    int carry = 0;
    for (size_t j = b.size(); j-- > 0;) {
      size_t k = i + j + 1;
      int d = (acc[k] - '0') + (a[i] - '0') * (b[j] - '0') + carry;
      acc[k] = char('0' + d % 10);
      carry = d / 10;
    }
    for (size_t k = i; carry; --k) {
      int d = (acc[k] - '0') + carry;
      acc[k] = char('0' + d % 10);
      carry = d / 10;
      if (k == 0) break;
    }
  }
  return strip(acc);
}

// a / b (b not zero) by long division; the remainder in `rem`.
inline std::string udiv(const std::string& a, const std::string& b, std::string& rem) {
  std::string q;
  rem.clear();
  for (char c : a) {
    rem = strip(rem + c);
    int d = 0;
    while (ucmp(rem, b) >= 0) {
      rem = usub(rem, b);
      ++d;
    }
    q.push_back(char('0' + d));
  }
  return strip(q);
}

inline std::string zeros(int n) {
  return std::string(size_t(std::max(0, n)), '0');
}
inline std::string shifted(const std::string& u, int n) {  // u * 10^n
  return u.empty() ? u : u + zeros(n);
}

// --- signed decimals ----------------------------------------------------------

struct RefDec {
  bool neg = false;
  std::string mag;  // digits of |mantissa|
  int scale = 0;

  bool is_zero() const { return mag.empty(); }
  // Digits of the whole part; 0 when |value| < 1.
  int whole_digits() const { return std::max(0, int(mag.size()) - scale); }

  // "-12.340" as the value layer prints it: the scale's digits, a 0 before
  // the point, no minus for zero.
  std::string text() const {
    std::string d = mag.empty() ? "0" : mag;
    if (scale > 0) {
      if (int(d.size()) <= scale) d = zeros(scale - int(d.size()) + 1) + d;
      d.insert(d.size() - size_t(scale), ".");
    }
    return neg && !mag.empty() ? "-" + d : d;
  }
};

inline RefDec make(bool neg, std::string mag, int scale) {
  mag = strip(std::move(mag));
  return RefDec{neg && !mag.empty(), mag, scale};
}

inline int compare(const RefDec& a, const RefDec& b) {
  int s = std::max(a.scale, b.scale);
  std::string x = shifted(a.mag, s - a.scale), y = shifted(b.mag, s - b.scale);
  int sa = a.is_zero() ? 0 : a.neg ? -1 : 1, sb = b.is_zero() ? 0 : b.neg ? -1 : 1;
  if (sa != sb) return sa < sb ? -1 : 1;
  int c = ucmp(x, y);
  return sa < 0 ? -c : c;
}

// Rounds |a| to `scale` decimals, halves away from zero (scale <= a.scale).
inline RefDec round_to(const RefDec& a, int scale) {
  if (scale >= a.scale) return a;
  std::string rem;
  std::string q = udiv(a.mag, "1" + zeros(a.scale - scale), rem);
  // half of the divisor: 5 followed by the rest in zeros
  std::string half = "5" + zeros(a.scale - scale - 1);
  if (!rem.empty() && ucmp(rem, half) >= 0) q = uadd(q, "1");
  return make(a.neg, q, scale);
}

// The value held as a Number: rounded to 38 significant digits and 38
// decimals at most; nullopt when the whole part does not fit.
inline std::optional<RefDec> fit(const RefDec& exact) {
  if (exact.whole_digits() > kDigits) return std::nullopt;
  int room = exact.whole_digits() > 0 ? kDigits - exact.whole_digits() : kMaxScale;
  RefDec r = round_to(exact, std::min(exact.scale, std::min(room, kMaxScale)));
  if (int(r.mag.size()) > kDigits) {  // rounding carried into one more digit: a power of ten
    if (r.scale == 0) return std::nullopt;
    r = make(r.neg, r.mag.substr(0, r.mag.size() - 1), r.scale - 1);
  }
  return r;
}

inline std::optional<RefDec> add(const RefDec& a, const RefDec& b) {
  int s = std::max(a.scale, b.scale);
  std::string x = shifted(a.mag, s - a.scale), y = shifted(b.mag, s - b.scale);
  RefDec exact;
  if (a.neg == b.neg)
    exact = make(a.neg, uadd(x, y), s);
  else if (ucmp(x, y) >= 0)
    exact = make(a.neg, usub(x, y), s);
  else
    exact = make(b.neg, usub(y, x), s);
  return fit(exact);
}

inline std::optional<RefDec> sub(const RefDec& a, const RefDec& b) {
  RefDec nb = b;
  nb.neg = !b.neg && !b.is_zero();
  return add(a, nb);
}

inline std::optional<RefDec> mul(const RefDec& a, const RefDec& b) {
  return fit(make(a.neg != b.neg, umul(a.mag, b.mag), a.scale + b.scale));
}

inline std::optional<RefDec> div(const RefDec& a, const RefDec& b) {
  if (b.is_zero()) return std::nullopt;
  int keep = std::max(a.scale, b.scale);
  if (a.is_zero()) return make(false, "", keep);
  // The whole part of the exact quotient, to learn how many decimals fit.
  // |a/b| = (a.mag * 10^b.scale) / (b.mag * 10^a.scale)
  std::string num = shifted(a.mag, b.scale), den = shifted(b.mag, a.scale);
  std::string rem;
  std::string whole = udiv(num, den, rem);
  int whole_digits = int(whole.size());
  if (whole_digits > kDigits) return std::nullopt;
  int scale = whole_digits > 0 ? std::min(kMaxScale, kDigits - whole_digits) : kMaxScale;
  // The quotient at that scale, rounded by what is left over.
  std::string q = udiv(shifted(num, scale), den, rem);
  if (!rem.empty() && ucmp(umul(rem, "2"), den) >= 0) q = uadd(q, "1");
  RefDec r = make(a.neg != b.neg, q, scale);
  if (int(r.mag.size()) > kDigits) {
    if (r.scale == 0) return std::nullopt;
    r = make(r.neg, r.mag.substr(0, r.mag.size() - 1), r.scale - 1);
  }
  // Trailing zeros beyond the larger scale of the operands go.
  while (r.scale > keep && !r.mag.empty() && r.mag.back() == '0') {
    r.mag.pop_back();
    --r.scale;
  }
  while (r.scale > keep && r.mag.empty()) --r.scale;
  return r;
}

// --- text as typed ------------------------------------------------------------

enum class Read { Ok, NoNumber, TooLong };

struct Reading {
  Read outcome = Read::NoNumber;
  RefDec value;
  bool rounded = false;  // digits other than zero were rounded off
};

// "[+-]digits[.digits]" with blanks around, at least one digit; rounded to
// `scale` decimals and to 38 significant digits.
inline Reading read(std::string_view t, int scale) {
  Reading out;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  bool neg = false;
  if (!t.empty() && (t.front() == '+' || t.front() == '-')) {
    neg = t.front() == '-';
    t.remove_prefix(1);
  }
  std::string whole, frac;
  size_t i = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') whole += t[i++];
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') frac += t[i++];
  }
  if (i != t.size() || (whole.empty() && frac.empty())) return out;
  RefDec exact = make(neg, whole + frac, int(frac.size()));
  if (exact.whole_digits() > kDigits) {
    out.outcome = Read::TooLong;
    return out;
  }
  int room = exact.whole_digits() > 0 ? kDigits - exact.whole_digits() : kMaxScale;
  int s = std::min({int(frac.size()), scale, room});
  RefDec r = round_to(exact, s);
  out.rounded = compare(r, exact) != 0;
  if (int(r.mag.size()) > kDigits) {
    if (r.scale == 0) {
      out.outcome = Read::TooLong;
      return out;
    }
    r = make(r.neg, r.mag.substr(0, r.mag.size() - 1), r.scale - 1);
  }
  out.outcome = Read::Ok;
  out.value = r;
  return out;
}

}  // namespace ref
