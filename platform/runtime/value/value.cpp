// Conversion rules between the database types, NULL-aware arithmetic and
// comparison.
#include "value/value.h"

#include <cassert>
#include <cstdio>

#include "error/check.h"
#include "value/record.h"

namespace rt {
namespace {

// Both limits are applied on either side of zero, so -32768 and -2147483648 are out of range
// although the machine types of that width could hold them.
constexpr long long kSmallIntMax = 32767;
constexpr long long kIntegerMax = 2147483647;

std::string mdy_text(CalendarDate d) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.month(), d.day(), d.year());
  return buf;
}

// The tests end with the date as the remaining case, so a new kind of datum needs its own branch
// above it. NULL gives the same text as an empty string; convert() therefore handles NULL before
// it calls this.
std::string datum_text(const Datum& d) {
  if (d.is_null()) return "";
  if (d.is_text()) return d.as_text();
  if (d.is_integer()) return std::to_string(d.as_integer());
  if (d.is_number()) return d.as_number().to_string();
  return mdy_text(d.as_date());
}

// Text as a number of a type with `scale` decimals: kBadNumber when it is no
// number, the type's range error when it is longer than any number.
Status read_number(std::string_view text, int scale, Status range_error, NumberReading& out) {
  // The reading is rounded to `scale` decimals and also tells in `rounded` whether digits were
  // lost, which assign_text() relies on.
  out = Number::read(text, scale);
  switch (out.outcome) {
    case NumberReading::Outcome::Ok:
      return 0;
    case NumberReading::Outcome::TooLong:
      return range_error;
    case NumberReading::Outcome::NoNumber:
      break;
  }
  return err::kBadNumber;
}

// A fraction is cut off, not rounded: 2.9 becomes 2. This is looser than assign_text(), which
// refuses a typed 1.5 for a whole-number type.
Status to_whole(const Datum& d, long long max, Status range_error, Datum& out) {
  long long v;
  if (d.is_integer()) {
    v = d.as_integer();
  } else if (d.is_number() || d.is_text()) {
    Number n;
    if (d.is_number()) {
      n = d.as_number();
    } else {
      NumberReading r;
      // The text is read with as many decimals as a Number can have, so that the cut below sees
      // the fraction. Read at scale 0, "1.5" would already have been rounded up to 2.
      if (Status s = read_number(d.as_text(), Number::kMaxScale, range_error, r)) return s;
      n = r.value;
    }
    auto t = n.to_int64_truncated();
    // A number too large for 64 bits gets the same status as one that only fails the narrower
    // check against `max`.
    if (!t) return range_error;
    v = *t;
  } else {
    return err::kBadNumber;
  }
  if (v > max || v < -max) return range_error;
  out = Datum::integer(v);
  return 0;
}

Status to_decimal(const Datum& d, const TypeInfo& t, Datum& out) {
  Number n;
  if (d.is_integer() || d.is_number()) {
    // Rounding comes before the digit check because it can add a whole digit: 99.995 for a
    // DECIMAL(4,2) becomes 100.00, whose three whole digits exceed the two allowed.
    n = d.to_number().rounded(t.scale);
  } else if (d.is_text()) {
    NumberReading r;
    if (Status s = read_number(d.as_text(), t.scale, err::kDecimalRange, r)) return s;
    n = r.value;
  } else {
    return err::kBadNumber;
  }
  // The whole part is checked before the scale is filled up: a number of
  // many digits must not be multiplied out of range first.
  if (n.integer_digits() > t.precision - t.scale) return err::kDecimalRange;
  // fits_type() asks for exactly the declared scale, so 5 is stored in a DECIMAL(13,2) as 5.00.
  auto r = n.rescaled_up(t.scale);
  if (!r) return err::kDecimalRange;
  out = Datum::number(*r);
  return 0;
}

Status to_date(const Datum& d, Datum& out) {
  if (d.is_date()) {
    out = d;
    return 0;
  }
  if (d.is_text()) {
    auto c = CalendarDate::parse_iso(d.as_text());
    if (!c) c = CalendarDate::parse_user(d.as_text());
    if (!c) return err::kBadDate;
    out = Datum::date(*c);
    return 0;
  }
  return err::kBadDate;
}

}  // namespace

// The result points into the caller's characters and must not outlive them. Only blanks are
// dropped, not tabs or line ends, and text of nothing but blanks gives an empty view.
std::string_view rtrim_blanks_view(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

std::string rtrim_blanks(std::string_view s) {
  return std::string(rtrim_blanks_view(s));
}

std::string TypeInfo::sql_name() const {
  switch (kind) {
    case Kind::Char:
      return "CHAR(" + std::to_string(length) + ")";
    case Kind::SmallInt:
      return "SMALLINT";
    case Kind::Integer:
      return "INTEGER";
    case Kind::Decimal:
      return "DECIMAL(" + std::to_string(precision) + "," + std::to_string(scale) + ")";
    case Kind::Date:
      return "DATE";
  }
  return "?";
}

// This tests and converts nothing: the integer 2 does not fit a DECIMAL(5,0), though convert()
// would turn it into a decimal that does.
bool fits_type(const Datum& d, const TypeInfo& t) {
  if (d.is_null()) return true;
  auto whole_within = [&](long long max) {
    return d.is_integer() && d.as_integer() <= max && d.as_integer() >= -max;
  };
  switch (t.kind) {
    case Kind::Char:
      return d.is_text() && d.as_text().size() == size_t(t.length);
    case Kind::SmallInt:
      return whole_within(kSmallIntMax);
    case Kind::Integer:
      return whole_within(kIntegerMax);
    case Kind::Decimal:
      return d.is_number() && d.as_number().scale() == t.scale &&
             d.as_number().integer_digits() <= t.precision - t.scale;
    case Kind::Date:
      return d.is_date();
  }
  return false;
}

// `out` is written only when the status is 0; the helpers set it as their last step. Callers that
// must keep an old value on failure depend on this.
Status convert(const Datum& d, const TypeInfo& t, Datum& out) {
  if (d.is_null()) {
    out = Datum();
    return 0;
  }
  switch (t.kind) {
    case Kind::Char: {
      // Every kind has a text form, so a conversion to CHAR has no failing case. It can lose
      // characters silently: 12345 into a CHAR(3) becomes "123".
      std::string s = datum_text(d);
      s.resize(t.length, ' ');
      out = Datum::text(std::move(s));
      return 0;
    }
    case Kind::SmallInt:
      return to_whole(d, kSmallIntMax, err::kSmallIntRange, out);
    case Kind::Integer:
      return to_whole(d, kIntegerMax, err::kIntegerRange, out);
    case Kind::Decimal:
      return to_decimal(d, t, out);
    case Kind::Date:
      return to_date(d, out);
  }
  return err::kOther;
}

// Each shortcut may accept only a value that convert() would also accept, and must leave the same
// result; otherwise a fetched row and an assignment would disagree.
Status convert_in_place(Datum& d, const TypeInfo& t) {
  if (d.is_null()) return 0;
  // The common cases of a row read from the database: the value is of the
  // target's kind already.
  switch (t.kind) {
    case Kind::Char:
      if (std::string* text = d.text_if()) {
        text->resize(size_t(t.length), ' ');
        return 0;
      }
      break;
    case Kind::Date:
      if (d.is_date()) return 0;
      break;
    case Kind::Integer:
      if (d.is_integer() && d.as_integer() <= kIntegerMax && d.as_integer() >= -kIntegerMax)
        return 0;
      break;
    case Kind::SmallInt:
      if (d.is_integer() && d.as_integer() <= kSmallIntMax && d.as_integer() >= -kSmallIntMax)
        return 0;
      break;
    // A DECIMAL takes the full route even when it is a number already, since its scale and its
    // whole digits still have to be brought into line.
    default:
      break;
  }
  Datum out;
  Status s = convert(d, t, out);
  if (s == 0) d = std::move(out);
  return s;
}

Status Value::assign(const Datum& d) {
  // Converting into a local keeps the variable intact on failure and lets `d` be the variable's
  // own datum.
  Datum out;
  Status s = convert(d, type_, out);
  if (s == 0) d_ = std::move(out);
  return s;
}

// Blank input means NULL here even for a CHAR, whereas assign() of a blank text datum stores
// blanks.
Status Value::assign_text(std::string_view text) {
  std::string t = rtrim_blanks(text);
  size_t lead = t.find_first_not_of(' ');
  if (lead == std::string::npos) {
    set_null();
    return 0;
  }
  switch (type_.kind) {
    case Kind::Char:
      // The text is passed on untrimmed, so leading blanks are kept; trailing ones are cut or
      // padded to the declared length anyway.
      return assign(Datum::text(std::string(text)));
    case Kind::Date: {
      // Only parse_user() is tried for typed dates, while to_date() tries parse_iso() first.
      auto c = CalendarDate::parse_user(t);
      if (!c) return err::kBadDate;
      return assign(Datum::date(*c));
    }
    default: {
      // Every digit typed counts: a DECIMAL(p,s) rounds to s decimals, as an
      // assignment does; a whole-number type takes no fraction but zeros,
      // however far out the other digit stands.
      bool whole = type_.kind != Kind::Decimal;
      Status range = type_.kind == Kind::SmallInt  ? err::kSmallIntRange
                     : type_.kind == Kind::Integer ? err::kIntegerRange
                                                   : err::kDecimalRange;
      NumberReading r;
      if (Status s = read_number(t, whole ? 0 : type_.scale, range, r)) return s;
      // At scale 0 the flag tells a real fraction from zeros: "1.5" is refused, "4.000" is taken
      // as 4.
      if (whole && r.rounded) return err::kBadNumber;
      // Reading has only caught numbers longer than any Number; assign() still checks the type's
      // own range, such as 40000 for a SMALLINT.
      return assign(Datum::number(r.value));
    }
  }
}

std::string Value::to_text() const {
  return datum_text(d_);
}

// Between different types the value goes through set_checked(), so this assignment can end the
// program.
Value& Value::operator=(const Value& o) {
  if (this == &o) return *this;
  // A variable of the same type holds a value that fits it already.
  if (o.type_ == type_)
    d_ = o.d_;
  else
    set_checked(o.d_);
  return *this;
}

void Value::set_char_text(std::string_view s, size_t n) {
  assert(type_.kind == Kind::Char && size_t(type_.length) == n);
  // Cutting first means no more than n characters are copied; the resize then pads shorter text.
  d_.set_text(s.substr(0, n));
  if (std::string* t = d_.text_if()) t->resize(n, ' ');
}

void Value::set_checked(const Datum& d) {
  Status s = assign(d);
  if (s < 0)
    fatal_in_assignment(s, "Value does not fit " + type_.sql_name() + ": " + datum_text(d));
}

void Value::require_value(std::source_location loc) const {
  if (is_null())
    fatal(err::kNullValue, "NULL value of type " + type_.sql_name() + " used as a value", loc);
}

// The reference points into this Numeric, so it must not be kept after a temporary result is gone.
const Number& Numeric::number(std::source_location loc) const {
  if (!n_) fatal(err::kNullValue, "NULL result of an expression used as a value", loc);
  return *n_;
}

Numeric::Numeric(const Value& v) {
  const Datum& d = v.datum();
  // A CHAR or DATE variable is not read as a number here: it becomes NULL, and so does any
  // arithmetic with it.
  if (d.is_integer() || d.is_number()) n_ = d.to_number();
}

Numeric arith(ArithOp op, const Numeric& a, const Numeric& b) {
  // NULL is tested first because number() would end the program on it. It also takes precedence
  // over a zero divisor: NULL / 0 is NULL.
  if (a.is_null() || b.is_null()) return Numeric();
  std::optional<Number> r;
  switch (op) {
    case ArithOp::Add:
      r = Number::add(a.number(), b.number());
      break;
    case ArithOp::Sub:
      r = Number::sub(a.number(), b.number());
      break;
    case ArithOp::Mul:
      r = Number::mul(a.number(), b.number());
      break;
    case ArithOp::Div:
      r = Number::div(a.number(), b.number());
      break;
  }
  if (!r) {
    // An empty result does not say why the operation failed, so the divisor is looked at again to
    // choose the message.
    bool by_zero = op == ArithOp::Div && b.number().is_zero();
    fatal_in_expression(
        err::kArithmetic,
        by_zero ? "Division by zero" : "Arithmetic overflow: the result exceeds 38 digits");
  }
  return Numeric(*r);
}

std::optional<int> compare_values(const Numeric& a, const Numeric& b) {
  if (a.is_null() || b.is_null()) return std::nullopt;
  auto c = a.number() <=> b.number();
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// The text is read as the type of `a`. Text that cannot be read so gives nullopt, just as NULL
// does, which makes even `!=` false in the operators built on this.
std::optional<int> compare_text(const Value& a, std::string_view b) {
  if (a.is_null()) return std::nullopt;
  if (a.type().kind == Kind::Date) {
    auto c = CalendarDate::parse_user(b);
    if (!c) c = CalendarDate::parse_iso(b);
    if (!c) return std::nullopt;
    int x = a.datum().as_date().days, y = c->days;
    return x < y ? -1 : x > y ? 1 : 0;
  }
  if (a.type().is_numeric()) {
    auto n = Number::parse(b);
    if (!n) return std::nullopt;
    return compare_values(Numeric(a), Numeric(*n));
  }
  // CHAR compares as the database does: trailing blanks do not count.
  int c = rtrim_blanks_view(a.datum().as_text()).compare(rtrim_blanks_view(b));
  // The result is brought to -1, 0 or 1 because string comparison promises only a sign.
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

std::optional<int> compare_values(const Value& a, const Value& b) {
  if (a.is_null() || b.is_null()) return std::nullopt;
  if (a.type().is_numeric() && b.type().is_numeric()) return compare_values(Numeric(a), Numeric(b));
  if (a.type().kind == Kind::Date && b.type().kind == Kind::Date) {
    int x = a.datum().as_date().days, y = b.datum().as_date().days;
    return x < y ? -1 : x > y ? 1 : 0;
  }
  // Two CHAR values compare their stored text as it is, with no copy.
  if (a.type().kind == Kind::Char && b.type().kind == Kind::Char)
    return compare_text(a, b.datum().as_text());
  // For mixed kinds the left side decides how the two compare. A SMALLINT 5 against the CHAR "5.0"
  // is equal as a number; with the CHAR on the left, "5.0" and "5" differ as characters.
  return compare_text(a, b.to_text());
}

Date Date::mdy(int month, int day, int year) {
  Date d;
  // The parts are reordered for from_ymd(); when they make no date, `d` stays NULL as constructed.
  if (auto c = CalendarDate::from_ymd(year, month, day)) d = *c;
  return d;
}

Date today_date() {
  return Date(today());
}
int year(const Date& d) {
  // The NULL test must come before get(), which would end the program.
  return d.is_null() ? 0 : d.get().year();
}
int month(const Date& d) {
  return d.is_null() ? 0 : d.get().month();
}
int day(const Date& d) {
  return d.is_null() ? 0 : d.get().day();
}

// Blanks, tabs and newlines are dropped wherever they stand: "name, fed_id" gives "name" and
// "fed_id". A comma at the end adds no empty name, but two commas in a row do.
std::vector<std::string> split_field_names(std::string_view list) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : list) {
    if (c == ',') {
      out.push_back(cur);
      cur.clear();
    } else if (c != ' ' && c != '\n' && c != '\t') {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

}  // namespace rt
