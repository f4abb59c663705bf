// Program variables with the database's types and NULL rules.
//
//   rt::Char<30> name;          // NULL until assigned; cut or blank padded to 30
//   rt::SmallInt pc;            // 0 until assigned
//   rt::Integer invoice;        // 0 until assigned
//   rt::Decimal<13, 2> gallons; // NULL until assigned
//   rt::Date when;              // NULL until assigned
//
// Every variable is an rt::Value, so the SQL layer, the report writer and the
// forms bind any of them (and whole records, record.h) through one interface.
// Comparisons with NULL are false; arithmetic with NULL gives NULL (Numeric).
// A value that does not fit its type is an error: assign() returns the
// negative status, and the plain `=` ends the program through the standard
// error check, as the database would on a conversion error (reported as "in
// an assignment", with the type and the value).
#pragma once

#include <cassert>
#include <compare>
#include <optional>
#include <string>
#include <string_view>

#include "error/check.h"
#include "value/datum.h"

namespace rt {

namespace sql {
class RowBinding;
}

// Whether `d` is a value of type `t` as convert() gives one (NULL is of
// every type): CHAR text of the declared length, a whole number in the
// type's range, a decimal at the type's scale that fits its precision, a
// date. Every variable holds such a value.
bool fits_type(const Datum& d, const TypeInfo& t);

class Value {
 public:
  virtual ~Value() = default;

  const TypeInfo& type() const { return type_; }
  bool is_null() const { return d_.is_null(); }
  // Ends the program through the standard error check, naming the caller's
  // line, when the value is NULL: for the readers below, whose caller must
  // have tested is_null() (status err::kNullValue).
  void require_value(std::source_location loc) const;
  void set_null() { d_ = Datum(); }
  const Datum& datum() const { return d_; }

  // Converts `d` to this variable's type. On failure the variable is left
  // unchanged and the negative status is returned.
  [[nodiscard]] Status assign(const Datum& d);
  [[nodiscard]] Status assign(const Value& v) { return assign(v.datum()); }
  // Reads text as this variable's type would be typed by a user: numbers,
  // dates as mm/dd/yyyy (and the other accepted forms), characters as they
  // stand. Blank text gives NULL.
  [[nodiscard]] Status assign_text(std::string_view text);

  // Text of the value without a mask: CHAR as stored (padded), numbers in
  // plain digits, DATE as mm/dd/yyyy; NULL gives "".
  std::string to_text() const;

 protected:
  Value(TypeInfo t, Datum initial) : type_(t), d_(std::move(initial)) {}
  Value(const Value&) = default;
  // Assignment between variables converts; it never changes the type.
  Value& operator=(const Value& o);
  // Checked assignment for the typed `=` operators below. An operator
  // cannot learn its caller's line, so the fault names the assignment, the
  // type and the value instead.
  void set_checked(const Datum& d);
  // A CHAR(n) variable given text: cut or padded to n, into the storage it
  // has (text never fails to fit a CHAR). Out of line: inlined into a
  // caller that assigns a literal, g++ 12 at -O3 reports a false -Wrestrict.
  void set_char_text(std::string_view s, size_t n);

 private:
  // The SQL layer's row binding, its one user (sql/sql.cpp): puts `d` into
  // the variable and leaves in `d` what the variable held, so that the next
  // row is read into that storage. Precondition: `d` is already of this
  // variable's type, as convert_in_place() leaves it; text in an INTEGER
  // would fail the next get().
  friend class sql::RowBinding;
  // NOLINTNEXTLINE(bugprone-exception-escape): fits_type tests each alternative it reads
  void exchange(Datum& d) noexcept {
    assert(fits_type(d, type_));
    std::swap(d_, d);
  }

  TypeInfo type_;
  Datum d_;  // always fits_type(d_, type_)
};

// Converts `d` to type `t`; the one place where the conversion rules live.
[[nodiscard]] Status convert(const Datum& d, const TypeInfo& t, Datum& out);
// The same conversion with the result in `d` itself, keeping the storage of
// its text where it can (a CHAR value is cut or padded where it stands). On
// failure `d` is left as it was.
[[nodiscard]] Status convert_in_place(Datum& d, const TypeInfo& t);

// Numeric: the result of arithmetic, an exact decimal or NULL.
class Numeric {
 public:
  Numeric() = default;                     // NULL
  Numeric(long long v) : n_(Number(v)) {}  // NOLINT: literals take part in arithmetic
  Numeric(const Number& n) : n_(n) {}      // NOLINT
  explicit Numeric(const Value& v);
  static Numeric null() { return Numeric(); }

  bool is_null() const { return !n_; }
  // A NULL ends the program through the standard error check at the
  // caller's line (status err::kNullValue): test is_null() first.
  const Number& number(std::source_location loc = std::source_location::current()) const;
  Datum datum() const { return n_ ? Datum::number(*n_) : Datum(); }

 private:
  std::optional<Number> n_;
};

template <int N>
class Char : public Value {
  static_assert(N > 0);

 public:
  Char() : Value(TypeInfo::char_(N), Datum()) {}
  Char(std::string_view s) : Char() { *this = s; }    // NOLINT: "text" reads as a CHAR value
  Char(const char* s) : Char(std::string_view(s)) {}  // NOLINT
  Char(const Char&) = default;
  Char& operator=(const Char& o) = default;
  Char& operator=(const Value& o) {
    set_checked(o.datum());
    return *this;
  }
  Char& operator=(std::string_view s) {
    set_char_text(s, N);
    return *this;
  }
  Char& operator=(const char* s) { return *this = std::string_view(s); }
  Char& operator=(const std::string& s) { return *this = std::string_view(s); }

  static constexpr int length = N;
  // The N characters as stored; NULL gives N blanks.
  std::string str() const { return is_null() ? std::string(N, ' ') : datum().as_text(); }
  // Without trailing blanks; NULL gives "".
  std::string clipped() const;
  // Characters m..n (1-based, inclusive), always n-m+1 of them, blank padded.
  std::string sub(int m, int n) const;
  // Empty or all blanks, or NULL.
  bool is_blank() const { return clipped().empty(); }
};

class SmallInt : public Value {
 public:
  SmallInt() : Value(TypeInfo::smallint(), Datum::integer(0)) {}
  SmallInt(int v) : SmallInt() { *this = v; }  // NOLINT
  SmallInt(const SmallInt&) = default;
  SmallInt& operator=(const SmallInt&) = default;
  SmallInt& operator=(const Value& o) {
    set_checked(o.datum());
    return *this;
  }
  SmallInt& operator=(long long v) {
    set_checked(Datum::integer(v));
    return *this;
  }
  SmallInt& operator=(const Numeric& v) {
    set_checked(v.datum());
    return *this;
  }
  // A NULL ends the program at the caller's line (require_value).
  int get(std::source_location loc = std::source_location::current()) const {
    require_value(loc);
    return int(datum().as_integer());
  }
};

class Integer : public Value {
 public:
  Integer() : Value(TypeInfo::integer(), Datum::integer(0)) {}
  Integer(long long v) : Integer() { *this = v; }  // NOLINT
  Integer(const Integer&) = default;
  Integer& operator=(const Integer&) = default;
  Integer& operator=(const Value& o) {
    set_checked(o.datum());
    return *this;
  }
  Integer& operator=(long long v) {
    set_checked(Datum::integer(v));
    return *this;
  }
  Integer& operator=(const Numeric& v) {
    set_checked(v.datum());
    return *this;
  }
  // A NULL ends the program at the caller's line (require_value).
  long long get(std::source_location loc = std::source_location::current()) const {
    require_value(loc);
    return datum().as_integer();
  }
};

template <int P, int S>
class Decimal : public Value {
  static_assert(P > 0 && P <= 32 && S >= 0 && S <= P);

 public:
  Decimal() : Value(TypeInfo::decimal(P, S), Datum()) {}
  Decimal(const Number& n) : Decimal() { *this = Numeric(n); }  // NOLINT
  Decimal(long long v) : Decimal() { *this = Numeric(v); }      // NOLINT
  Decimal(const Decimal&) = default;
  Decimal& operator=(const Decimal&) = default;
  Decimal& operator=(const Value& o) {
    set_checked(o.datum());
    return *this;
  }
  Decimal& operator=(const Numeric& v) {
    set_checked(v.datum());
    return *this;
  }
  Decimal& operator=(long long v) { return *this = Numeric(v); }
  Decimal& operator=(const Number& n) { return *this = Numeric(n); }
  // A NULL ends the program at the caller's line (require_value).
  const Number& get(std::source_location loc = std::source_location::current()) const {
    require_value(loc);
    return datum().as_number();
  }
};

class Date : public Value {
 public:
  Date() : Value(TypeInfo::date(), Datum()) {}
  Date(CalendarDate d) : Date() { *this = d; }  // NOLINT
  Date(const Date&) = default;
  Date& operator=(const Date&) = default;
  Date& operator=(const Value& o) {
    set_checked(o.datum());
    return *this;
  }
  Date& operator=(CalendarDate d) {
    set_checked(Datum::date(d));
    return *this;
  }
  // mdy(): NULL when the parts make no date.
  static Date mdy(int month, int day, int year);
  // A NULL ends the program at the caller's line (require_value).
  CalendarDate get(std::source_location loc = std::source_location::current()) const {
    require_value(loc);
    return datum().as_date();
  }
};

// Built-ins on dates; NULL in, NULL out (0 for the parts of a NULL date).
Date today_date();
int year(const Date& d);
int month(const Date& d);
int day(const Date& d);

// --- template members -------------------------------------------------------

// Text without its trailing blanks; the view form makes no copy.
std::string_view rtrim_blanks_view(std::string_view s);
std::string rtrim_blanks(std::string_view s);

template <int N>
std::string Char<N>::clipped() const {
  return is_null() ? std::string() : rtrim_blanks(datum().as_text());
}

template <int N>
std::string Char<N>::sub(int m, int n) const {
  std::string s = str();
  std::string out;
  for (int i = m; i <= n; ++i) out += (i >= 1 && i <= N) ? s[i - 1] : ' ';
  return out;
}

// --- arithmetic and comparison ---------------------------------------------

template <class T>
concept NumericOperand =
    std::is_base_of_v<Value, T> || std::is_same_v<T, Numeric> || std::is_integral_v<T>;

template <class T>
Numeric as_numeric(const T& v) {
  if constexpr (std::is_same_v<T, Numeric>)
    return v;
  else if constexpr (std::is_integral_v<T>)
    return Numeric((long long)v);
  else
    return Numeric(static_cast<const Value&>(v));
}

enum class ArithOp { Add, Sub, Mul, Div };
// A result that exceeds 38 whole digits, or a division by zero, ends the
// program through the standard error check (status -1202). An operator
// cannot learn its caller's line, so the report names the expression.
Numeric arith(ArithOp op, const Numeric& a, const Numeric& b);
// -1, 0, 1; nullopt when either side is NULL.
std::optional<int> compare_values(const Numeric& a, const Numeric& b);
std::optional<int> compare_text(const Value& a, std::string_view b);
std::optional<int> compare_values(const Value& a, const Value& b);

template <class A, class B>
concept MixedNumeric =
    NumericOperand<A> && NumericOperand<B> && !(std::is_integral_v<A> && std::is_integral_v<B>);

template <class A, class B>
requires MixedNumeric<A, B> Numeric operator+(const A& a, const B& b) {
  return arith(ArithOp::Add, as_numeric(a), as_numeric(b));
}
template <class A, class B>
requires MixedNumeric<A, B> Numeric operator-(const A& a, const B& b) {
  return arith(ArithOp::Sub, as_numeric(a), as_numeric(b));
}
template <class A, class B>
requires MixedNumeric<A, B> Numeric operator*(const A& a, const B& b) {
  return arith(ArithOp::Mul, as_numeric(a), as_numeric(b));
}
template <class A, class B>
requires MixedNumeric<A, B> Numeric operator/(const A& a, const B& b) {
  return arith(ArithOp::Div, as_numeric(a), as_numeric(b));
}

namespace detail {
template <class A, class B>
std::optional<int> cmp(const A& a, const B& b) {
  constexpr bool a_text = std::is_convertible_v<A, std::string_view>;
  constexpr bool b_text = std::is_convertible_v<B, std::string_view>;
  if constexpr (b_text)
    return compare_text(a, std::string_view(b));
  else if constexpr (a_text) {
    auto r = compare_text(b, std::string_view(a));
    return r ? std::optional<int>(-*r) : std::nullopt;
  } else if constexpr (NumericOperand<A> && NumericOperand<B> &&
                       (!std::is_base_of_v<Value, A> || !std::is_base_of_v<Value, B>))
    return compare_values(as_numeric(a), as_numeric(b));
  else
    return compare_values(static_cast<const Value&>(a), static_cast<const Value&>(b));
}
}  // namespace detail

template <class A, class B>
concept Comparable = (std::is_base_of_v<Value, A> ||
                      std::is_same_v<A, Numeric>)&&(std::is_base_of_v<Value, B> ||
                                                    std::is_same_v<B, Numeric> ||
                                                    std::is_integral_v<B> ||
                                                    std::is_convertible_v<B, std::string_view>);

// All six are false when either side is NULL (so `!=` is not `!(==)`).
template <class A, class B>
requires Comparable<A, B>
bool operator==(const A& a, const B& b) {
  auto c = detail::cmp(a, b);
  return c && *c == 0;
}
template <class A, class B>
requires Comparable<A, B>
bool operator!=(const A& a, const B& b) {
  auto c = detail::cmp(a, b);
  return c && *c != 0;
}
template <class A, class B>
requires Comparable<A, B>
bool operator<(const A& a, const B& b) {
  auto c = detail::cmp(a, b);
  return c && *c < 0;
}
template <class A, class B>
requires Comparable<A, B>
bool operator<=(const A& a, const B& b) {
  auto c = detail::cmp(a, b);
  return c && *c <= 0;
}
template <class A, class B>
requires Comparable<A, B>
bool operator>(const A& a, const B& b) {
  auto c = detail::cmp(a, b);
  return c && *c > 0;
}
template <class A, class B>
requires Comparable<A, B>
bool operator>=(const A& a, const B& b) {
  auto c = detail::cmp(a, b);
  return c && *c >= 0;
}

}  // namespace rt
