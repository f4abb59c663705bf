// Exact decimal arithmetic on a 128-bit mantissa.
#include "value/number.h"

#include <cstdlib>

namespace rt {
namespace {

using M = Number::Mantissa;

M pow10(int n) {
  M r = 1;
  for (int i = 0; i < n; ++i) r *= 10;
  return r;
}

// |m| as an unsigned value, safe for the most negative mantissa.
unsigned __int128 uabs(M m) {
  return m < 0 ? (unsigned __int128)(-(m + 1)) + 1 : (unsigned __int128)m;
}

std::string udigits(unsigned __int128 u) {
  char buf[48];
  int i = sizeof buf;
  do {
    buf[--i] = char('0' + int(u % 10));
    u /= 10;
  } while (u > 0);
  return std::string(buf + i, sizeof buf - i);
}

const unsigned __int128 kLimit = [] {
  unsigned __int128 r = 1;
  for (int i = 0; i < Number::kMaxDigits; ++i) r *= 10;
  return r;
}();

bool fits(M m) {
  return uabs(m) < kLimit;
}

// Brings a and b to one scale; false on overflow.
bool align(const Number& a, const Number& b, M& am, M& bm, int& scale) {
  scale = std::max(a.scale(), b.scale());
  am = a.mantissa();
  bm = b.mantissa();
  for (int i = a.scale(); i < scale; ++i)
    if (__builtin_mul_overflow(am, M(10), &am)) return false;
  for (int i = b.scale(); i < scale; ++i)
    if (__builtin_mul_overflow(bm, M(10), &bm)) return false;
  return true;
}

// Drops trailing fractional zeros beyond `keep` digits.
Number normalised(M m, int scale, int keep) {
  while (scale > keep && m % 10 == 0) {
    m /= 10;
    --scale;
  }
  return Number::from_parts(m, scale);
}

}  // namespace

std::optional<Number> Number::parse(std::string_view text) {
  size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  while (n > i && text[n - 1] == ' ') --n;
  if (i == n) return std::nullopt;
  bool neg = false;
  if (text[i] == '+' || text[i] == '-') {
    neg = text[i] == '-';
    ++i;
  }
  M m = 0;
  int scale = 0, digits = 0;
  bool point = false;
  for (; i < n; ++i) {
    char c = text[i];
    if (c == '.' && !point) {
      point = true;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    if (digits == 0 && c == '0' && !point) continue;  // leading zeros carry nothing
    if (point) {
      if (scale == kMaxScale) continue;  // beyond our finest scale: ignored
      ++scale;
    }
    if (++digits > kMaxDigits) return std::nullopt;
    m = m * 10 + (c - '0');
  }
  // at least one digit must have been seen
  bool any_digit = false;
  for (char c : text)
    if (c >= '0' && c <= '9') any_digit = true;
  if (!any_digit) return std::nullopt;
  return Number(neg ? -m : m, scale);
}

bool Number::is_integral() const {
  return scale_ == 0 || m_ % pow10(scale_) == 0;
}

int Number::integer_digits() const {
  unsigned __int128 u = uabs(m_) / (unsigned __int128)pow10(scale_);
  return int(udigits(u).size());
}

Number Number::rounded(int scale) const {
  if (scale >= scale_) return *this;
  M d = pow10(scale_ - scale);
  M q = m_ / d, r = m_ % d;
  if (uabs(r) * 2 >= (unsigned __int128)d) q += (m_ < 0 ? -1 : 1);  // halves away from zero
  return Number(q, scale);
}

Number Number::rescaled_up(int scale) const {
  if (scale <= scale_) return *this;
  return Number(m_ * pow10(scale - scale_), scale);
}

std::optional<long long> Number::to_int64_rounded() const {
  return rounded(0).to_int64_truncated();
}

std::optional<long long> Number::to_int64_truncated() const {
  M q = m_ / pow10(scale_);
  if (q > M(INT64_MAX) || q < M(INT64_MIN)) return std::nullopt;
  return (long long)q;
}

double Number::to_double() const {
  return std::strtod(to_string().c_str(), nullptr);
}

std::string Number::to_string() const {
  std::string d = udigits(uabs(m_));
  if (scale_ > 0) {
    if ((int)d.size() <= scale_) d = std::string(scale_ - d.size() + 1, '0') + d;
    d = d.substr(0, d.size() - scale_) + "." + d.substr(d.size() - scale_);
  }
  return m_ < 0 ? "-" + d : d;
}

std::string Number::abs_digits(int scale) const {
  Number r = rounded(scale).rescaled_up(scale);
  return udigits(uabs(r.m_));
}

int Number::compare(const Number& a, const Number& b) {
  M am, bm;
  int s;
  if (!align(a, b, am, bm, s)) {
    // Cannot overflow for numbers of at most 38 digits compared at the larger
    // scale unless both are huge; fall back to comparing signs and doubles.
    double x = a.to_double(), y = b.to_double();
    return x < y ? -1 : x > y ? 1 : 0;
  }
  return am < bm ? -1 : am > bm ? 1 : 0;
}

std::optional<Number> Number::add(const Number& a, const Number& b) {
  M am, bm, r;
  int s;
  if (!align(a, b, am, bm, s) || __builtin_add_overflow(am, bm, &r) || !fits(r))
    return std::nullopt;
  return Number(r, s);
}

std::optional<Number> Number::sub(const Number& a, const Number& b) {
  return add(a, b.negated());
}

std::optional<Number> Number::mul(const Number& a, const Number& b) {
  M r;
  if (__builtin_mul_overflow(a.m_, b.m_, &r) || !fits(r)) return std::nullopt;
  int s = a.scale_ + b.scale_;
  if (s > kMaxScale) return Number(r, s).rounded(kMaxScale);
  return Number(r, s);
}

std::optional<Number> Number::div(const Number& a, const Number& b) {
  if (b.m_ == 0) return std::nullopt;
  // Quotient to 16 fractional digits beyond the operands' own, rounded.
  int target = std::min(kMaxScale, std::max(a.scale_, b.scale_) + 16);
  M num = a.m_;
  int shift = target + b.scale_ - a.scale_ + 1;  // one guard digit
  for (int i = 0; i < shift; ++i)
    if (__builtin_mul_overflow(num, M(10), &num)) return std::nullopt;
  M q = num / b.m_;
  Number r = Number(q, target + 1).rounded(target);
  return normalised(r.m_, r.scale_, std::max(a.scale_, b.scale_));
}

}  // namespace rt
