// Exact decimal numbers: a 128-bit integer mantissa and a decimal scale.
//
// Every sum, product and rounding of a DECIMAL goes through Number so that
// gallons and prices never pass through binary floating point. A Number is
// never NULL; the nullable side lives in Numeric (value.h).
//
// A Number holds at most 38 significant digits (kMaxDigits) and at most 38
// decimals (kMaxScale). Arithmetic is exact whenever the exact result fits
// those 38 digits; otherwise it is rounded, halves away from zero, to 38
// significant digits. It fails (overflow) only when the whole part of the
// result has more than 38 digits, and a division fails on a zero divisor.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rt {

struct NumberReading;

class Number {
 public:
  using Mantissa = __int128;
  static constexpr int kMaxScale = 38;
  static constexpr int kMaxDigits = 38;

  constexpr Number() = default;
  constexpr Number(long long v) : m_(v), scale_(0) {}  // NOLINT: implicit on purpose
  // precondition: |m| < 10^38 and 0 <= scale <= kMaxScale.
  static Number from_parts(Mantissa m, int scale);

  // Reads "[+-]digits[.digits]" (blanks around allowed), every digit of it,
  // to at most `scale` decimals and 38 significant digits, rounding halves
  // away from zero. TooLong when the whole part has more than 38 digits.
  [[nodiscard]] static NumberReading read(std::string_view text, int scale = kMaxScale);
  // read() at the finest scale; nullopt when it is no number or too long.
  [[nodiscard]] static std::optional<Number> parse(std::string_view text);

  Mantissa mantissa() const { return m_; }
  int scale() const { return scale_; }
  bool is_zero() const { return m_ == 0; }
  bool is_negative() const { return m_ < 0; }
  bool is_integral() const;

  // Digits of the whole part, without sign; 0 for a value below 1.
  int integer_digits() const;

  // Rounds to `scale` (>= 0) fractional digits, halves away from zero.
  [[nodiscard]] Number rounded(int scale) const;
  // The same value with at least `scale` fractional digits; nullopt when
  // that needs more than 38 digits.
  [[nodiscard]] std::optional<Number> rescaled_up(int scale) const;

  // The whole part after rounding; nullopt when it does not fit 64 bits.
  std::optional<long long> to_int64_rounded() const;
  // The whole part, cut towards zero; nullopt when it does not fit 64 bits.
  std::optional<long long> to_int64_truncated() const;
  double to_double() const;

  // Plain text: "-123.40" keeps the scale's digits; no exponent, no separators.
  std::string to_string() const;
  // Digits of |value| rounded to `scale`, without sign: "12340" for 123.4 at scale 2.
  std::string abs_digits(int scale) const;

  // Arithmetic as described above; nullopt on overflow (or division by zero).
  [[nodiscard]] static std::optional<Number> add(const Number& a, const Number& b);
  [[nodiscard]] static std::optional<Number> sub(const Number& a, const Number& b);
  [[nodiscard]] static std::optional<Number> mul(const Number& a, const Number& b);
  [[nodiscard]] static std::optional<Number> div(const Number& a, const Number& b);
  Number negated() const { return Number(-m_, scale_); }

  friend bool operator==(const Number& a, const Number& b) { return compare(a, b) == 0; }
  friend std::strong_ordering operator<=>(const Number& a, const Number& b) {
    int c = compare(a, b);
    return c < 0   ? std::strong_ordering::less
           : c > 0 ? std::strong_ordering::greater
                   : std::strong_ordering::equal;
  }

 private:
  constexpr Number(Mantissa m, int scale) : m_(m), scale_(scale) {}
  static int compare(const Number& a, const Number& b);

  Mantissa m_ = 0;
  int scale_ = 0;
};

// What reading a number typed as text gives (Number::read).
struct NumberReading {
  enum class Outcome { Ok, NoNumber, TooLong };
  Outcome outcome = Outcome::NoNumber;
  Number value;          // when Ok
  bool rounded = false;  // digits other than zero beyond the scale asked for were rounded off
};

}  // namespace rt
