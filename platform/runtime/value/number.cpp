// Exact decimal arithmetic on a 128-bit mantissa.
//
// The common case (operands and result well inside 38 digits) runs on the
// mantissas alone. Results that need more room go through a 256-bit
// magnitude, wide enough for any exact sum or product of two 38-digit
// numbers, and are then rounded to what a Number holds (fit()). Division
// produces the quotient's digits one by one, as on paper, so it needs no
// wider dividend.
#include "value/number.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <cstdlib>

namespace rt {
namespace {

using M = Number::Mantissa;
using U = unsigned __int128;

constexpr int kMaxDigits = Number::kMaxDigits;
constexpr int kMaxScale = Number::kMaxScale;

constexpr std::array<M, kMaxDigits + 1> kPowers = [] {
  std::array<M, kMaxDigits + 1> p{};
  p[0] = 1;
  for (size_t i = 1; i < p.size(); ++i) p[i] = p[i - 1] * 10;
  return p;
}();

// 10^n for 0 <= n <= 38, the largest power a mantissa holds.
M pow10(int n) {
  assert(n >= 0 && n <= kMaxDigits);
  return kPowers[size_t(n)];
}

const U kLimit = U(pow10(kMaxDigits));  // the first magnitude that no longer fits

// |m| as an unsigned value, safe for the most negative mantissa.
U uabs(M m) {
  return m < 0 ? U(-(m + 1)) + 1 : U(m);
}

std::string udigits(U u) {
  char buf[48];
  int i = sizeof buf;
  // A 128-bit division is a library call: the digits above 64 bits only
  // take it, and the amounts of a report never have such digits.
  while (u > U(UINT64_MAX)) {
    buf[--i] = char('0' + int(u % 10));
    u /= 10;
  }
  auto w = uint64_t(u);
  do {
    buf[--i] = char('0' + int(w % 10));
    w /= 10;
  } while (w > 0);
  return std::string(buf + i, sizeof buf - i);
}

bool fits(M m) {
  return uabs(m) < kLimit;
}

// An unsigned 256-bit magnitude: four 64-bit limbs, least significant first.
struct U256 {
  uint64_t w[4] = {0, 0, 0, 0};

  static U256 of(U v) {
    U256 r;
    r.w[0] = uint64_t(v);
    r.w[1] = uint64_t(v >> 64);
    return r;
  }
  bool is_zero() const { return (w[0] | w[1] | w[2] | w[3]) == 0; }
  bool fits_u128() const { return (w[2] | w[3]) == 0; }
  U low() const { return (U(w[1]) << 64) | w[0]; }

  // *this * k; false when the product needs more than 256 bits.
  bool mul_small(uint64_t k) {
    U carry = 0;
    for (uint64_t& limb : w) {
      U p = U(limb) * k + carry;
      limb = uint64_t(p);
      carry = p >> 64;
    }
    return carry == 0;
  }
  // *this / k, giving back the remainder.
  uint64_t divmod_small(uint64_t k) {
    U rem = 0;
    for (int i = 3; i >= 0; --i) {
      U cur = (rem << 64) | w[i];
      w[i] = uint64_t(cur / k);
      rem = cur % k;
    }
    return uint64_t(rem);
  }
  void add(const U256& o) {
    U carry = 0;
    for (int i = 0; i < 4; ++i) {
      U s = U(w[i]) + o.w[i] + carry;
      w[i] = uint64_t(s);
      carry = s >> 64;
    }
  }
  // precondition: *this >= o
  void sub(const U256& o) {
    uint64_t borrow = 0;
    for (int i = 0; i < 4; ++i) {
      uint64_t a = w[i], b = o.w[i];
      uint64_t d = a - b - borrow;
      borrow = (a < b || (a == b && borrow)) ? 1 : 0;
      w[i] = d;
    }
  }
  friend bool operator>=(const U256& a, const U256& b) {
    for (int i = 3; i >= 0; --i)
      if (a.w[i] != b.w[i]) return a.w[i] > b.w[i];
    return true;
  }
  int digits() const {
    U256 t = *this;
    int n = 0;
    while (!t.fits_u128()) {
      t.divmod_small(10);
      ++n;
    }
    for (U v = t.low(); v > 0; v /= 10) ++n;
    return n;
  }
};

U256 mul_wide(U a, U b) {
  uint64_t x[2] = {uint64_t(a), uint64_t(a >> 64)};
  uint64_t y[2] = {uint64_t(b), uint64_t(b >> 64)};
  U256 r;
  for (int i = 0; i < 2; ++i) {
    U carry = 0;
    for (int j = 0; j < 2; ++j) {
      U p = U(x[i]) * y[j] + r.w[i + j] + carry;
      r.w[i + j] = uint64_t(p);
      carry = p >> 64;
    }
    r.w[i + 2] = uint64_t(carry);
  }
  return r;
}

// The signed value mag * 10^-scale as a Number: exact when it fits 38
// digits and 38 decimals, else rounded to them, halves away from zero;
// nullopt when its whole part has more than 38 digits.
std::optional<Number> fit(bool negative, U256 mag, int scale) {
  int digits = mag.digits();
  int drop = std::max({0, scale - kMaxScale, digits - kMaxDigits});
  if (drop > scale) return std::nullopt;
  if (drop > 0) {
    for (int i = 1; i < drop; ++i) mag.divmod_small(10);
    uint64_t first_dropped = mag.divmod_small(10);
    scale -= drop;
    if (first_dropped >= 5) mag.add(U256::of(1));
  }
  U u = mag.low();
  if (u >= kLimit) {  // rounding carried into a 39th digit: 99...9.5 -> 10^38
    if (scale == 0) return std::nullopt;
    u /= 10;
    --scale;
  }
  M m = M(u);
  return Number::from_parts(negative ? -m : m, scale);
}

// Drops trailing fractional zeros beyond `keep` digits.
Number normalised(M m, int scale, int keep) {
  while (scale > keep && m % 10 == 0) {
    m /= 10;
    --scale;
  }
  return Number::from_parts(m, scale);
}

// The decimal digits of the exact quotient a / b (b > 0), most significant
// first, each with its position (0 units, 1 tens, -1 tenths, ...). Ends when
// the quotient has no digit left that is not zero.
class QuotientDigits {
 public:
  QuotientDigits(U a, U b) : b_(U256::of(b)), whole_(udigits(a / b)), rem_(U256::of(a % b)) {
    if (whole_ == "0") whole_.clear();
    pos_ = int(whole_.size()) - 1;
  }
  bool next(int& digit, int& pos) {
    if (next_whole_ < whole_.size()) {
      digit = whole_[next_whole_++] - '0';
      pos = pos_--;
      return true;
    }
    if (rem_.is_zero()) return false;
    rem_.mul_small(10);  // rem < b < 2^127: no overflow in 256 bits
    digit = 0;
    while (rem_ >= b_) {
      rem_.sub(b_);
      ++digit;
    }
    pos = pos_--;
    return true;
  }

 private:
  U256 b_;
  std::string whole_;
  size_t next_whole_ = 0;
  U256 rem_;
  int pos_;
};

}  // namespace

Number Number::from_parts(Mantissa m, int scale) {
  assert(fits(m) && scale >= 0 && scale <= kMaxScale);
  return Number(m, scale);
}

NumberReading Number::read(std::string_view text, int scale) {
  assert(scale >= 0 && scale <= kMaxScale);
  NumberReading out;
  size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  while (n > i && text[n - 1] == ' ') --n;
  bool neg = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    neg = text[i] == '-';
    ++i;
  }
  // The whole part without its leading zeros, and the fraction as typed.
  std::string_view whole, frac;
  size_t start = i;
  while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
  whole = text.substr(start, i - start);
  bool point = i < n && text[i] == '.';
  if (point) {
    size_t f = ++i;
    while (i < n && text[i] >= '0' && text[i] <= '9') ++i;
    frac = text.substr(f, i - f);
  }
  if (i != n || (whole.empty() && frac.empty())) return out;  // NoNumber
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  if (int(whole.size()) > kMaxDigits) {
    out.outcome = NumberReading::Outcome::TooLong;
    return out;
  }
  // Decimals kept: what was typed, but no more than asked for and than the
  // 38 digits leave room for. Leading zeros of a fraction below 1 take no
  // digit of the 38.
  size_t lead = 0;
  if (whole.empty())
    while (lead < frac.size() && frac[lead] == '0') ++lead;
  size_t room = size_t(kMaxDigits) - whole.size() + lead;
  size_t keep = std::min({frac.size(), size_t(scale), room});
  U m = 0;
  for (char c : whole) m = m * 10 + U(c - '0');
  for (size_t k = 0; k < keep; ++k) m = m * 10 + U(frac[k] - '0');
  for (size_t k = keep; k < frac.size(); ++k)
    if (frac[k] != '0') out.rounded = true;
  int sc = int(keep);
  if (keep < frac.size() && frac[keep] >= '5') {
    ++m;
    if (m >= kLimit) {  // 99...9.5 at 38 digits: one digit less of fraction
      if (sc == 0) {
        out.outcome = NumberReading::Outcome::TooLong;
        return out;
      }
      m /= 10;
      --sc;
    }
  }
  out.outcome = NumberReading::Outcome::Ok;
  out.value = Number(neg ? -M(m) : M(m), sc);
  return out;
}

std::optional<Number> Number::parse(std::string_view text) {
  NumberReading r = read(text);
  if (r.outcome != NumberReading::Outcome::Ok) return std::nullopt;
  return r.value;
}

bool Number::is_integral() const {
  return scale_ == 0 || m_ % pow10(scale_) == 0;
}

int Number::integer_digits() const {
  // Counted against the powers of ten, no digits made for it; below 64 bits
  // the division is no library call (a mantissa is below 10^38).
  const U u = uabs(m_);
  const U whole = u <= U(UINT64_MAX) && scale_ <= 19 ? U(uint64_t(u) / uint64_t(pow10(scale_)))
                                                     : u / U(pow10(scale_));
  int n = 0;
  while (n < kMaxDigits && whole >= U(pow10(n))) ++n;
  return n;
}

Number Number::rounded(int scale) const {
  assert(scale >= 0);
  if (scale >= scale_) return *this;
  M d = pow10(scale_ - scale);
  M q = m_ / d, r = m_ % d;
  if (uabs(r) * 2 >= U(d)) q += (m_ < 0 ? -1 : 1);  // halves away from zero
  return Number(q, scale);
}

std::optional<Number> Number::rescaled_up(int scale) const {
  if (scale <= scale_) return *this;
  if (scale > kMaxScale) return std::nullopt;
  M r;
  if (__builtin_mul_overflow(m_, pow10(scale - scale_), &r) || !fits(r)) return std::nullopt;
  return Number(r, scale);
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
  Number r = rounded(scale);
  std::string d = udigits(uabs(r.m_));
  if (r.m_ != 0) d.append(size_t(scale - r.scale_), '0');
  return d;
}

int Number::compare(const Number& a, const Number& b) {
  // At one scale the magnitudes compare as they are (the common case: a
  // column against a value of its own type, or against zero).
  if (a.scale_ == b.scale_ || a.m_ == 0 || b.m_ == 0) return a.m_ < b.m_ ? -1 : a.m_ > b.m_ ? 1 : 0;
  // Whole parts first, then the fractions at the finer scale: neither step
  // can overflow, whatever the two scales (the whole part and the fraction
  // of a number both take its sign, or are zero).
  M aw = a.m_ / pow10(a.scale_), bw = b.m_ / pow10(b.scale_);
  if (aw != bw) return aw < bw ? -1 : 1;
  int s = std::max(a.scale_, b.scale_);
  M af = (a.m_ % pow10(a.scale_)) * pow10(s - a.scale_);
  M bf = (b.m_ % pow10(b.scale_)) * pow10(s - b.scale_);
  return af < bf ? -1 : af > bf ? 1 : 0;
}

std::optional<Number> Number::add(const Number& a, const Number& b) {
  int s = std::max(a.scale_, b.scale_);
  M am, bm, r;
  if (!__builtin_mul_overflow(a.m_, pow10(s - a.scale_), &am) &&
      !__builtin_mul_overflow(b.m_, pow10(s - b.scale_), &bm) &&
      !__builtin_add_overflow(am, bm, &r) && fits(r))
    return Number(r, s);
  // The exact sum at the finer scale needs up to 77 digits: in 256 bits,
  // with the signs handled apart.
  U256 x = U256::of(uabs(a.m_)), y = U256::of(uabs(b.m_));
  for (int i = a.scale_; i < s; ++i) x.mul_small(10);
  for (int i = b.scale_; i < s; ++i) y.mul_small(10);
  if (a.is_negative() == b.is_negative()) {
    x.add(y);
    return fit(a.is_negative(), x, s);
  }
  if (x >= y) {
    x.sub(y);
    return fit(a.is_negative(), x, s);
  }
  y.sub(x);
  return fit(b.is_negative(), y, s);
}

std::optional<Number> Number::sub(const Number& a, const Number& b) {
  return add(a, b.negated());
}

std::optional<Number> Number::mul(const Number& a, const Number& b) {
  M r;
  int s = a.scale_ + b.scale_;
  if (!__builtin_mul_overflow(a.m_, b.m_, &r) && fits(r) && s <= kMaxScale) return Number(r, s);
  return fit(a.is_negative() != b.is_negative(), mul_wide(uabs(a.m_), uabs(b.m_)), s);
}

std::optional<Number> Number::div(const Number& a, const Number& b) {
  if (b.m_ == 0) return std::nullopt;
  const int keep = std::max(a.scale_, b.scale_);
  if (a.m_ == 0) return Number(0, keep);
  // a / b = (|a.m| / |b.m|) * 10^shift: the quotient's digits move by shift.
  const int shift = b.scale_ - a.scale_;
  QuotientDigits q(uabs(a.m_), uabs(b.m_));
  U m = 0;
  int top = 0;  // position of the first digit that is not zero
  bool started = false;
  int low = -kMaxScale;  // position of the last digit kept
  int last = 0;          // position of the last digit taken
  int round_digit = 0;
  int digit, pos;
  while (q.next(digit, pos)) {
    pos += shift;
    if (!started) {
      if (pos < low) {  // nothing but zeros down to the last decimal
        if (pos == low - 1) round_digit = digit;
        break;
      }
      if (digit == 0) continue;
      started = true;
      top = pos;
      if (top >= kMaxDigits) return std::nullopt;  // whole part over 38 digits
      low = std::max(-kMaxScale, top - (kMaxDigits - 1));
    }
    if (pos < low) {
      round_digit = digit;
      break;
    }
    m = m * 10 + U(digit);
    last = pos;
  }
  if (!started && round_digit == 0) return Number(0, keep);
  // The quotient ended before the last position: the rest are zeros.
  if (started)
    for (int p = last; p > low; --p) m *= 10;
  int scale = -low;
  if (round_digit >= 5) {
    ++m;
    if (m >= kLimit) {
      if (scale == 0) return std::nullopt;
      m /= 10;
      --scale;
    }
  }
  bool negative = a.is_negative() != b.is_negative();
  return normalised(negative ? -M(m) : M(m), scale, keep);
}

}  // namespace rt
