// Fuzz target: decimal numbers as typed, and the arithmetic on them, against
// the independent model of reference_decimal.h.
//
// Input: up to three lines, "a\nb\nps": two numbers as a user would type
// them, and two bytes that choose a scale and a precision. The target reads
// both numbers at several scales, assigns them to SMALLINT, INTEGER and
// DECIMAL(p,s) variables, compares them, and runs every operation on them;
// each outcome must be the model's, digit for digit.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_target.h"
#include "reference_decimal.h"
#include "value/value.h"

namespace {

// Never returns: it prints both sides and aborts, so the first mismatch ends the run and the input
// at hand is the one that caused it.
[[noreturn]] void finding(const std::string& what, const std::string& ours,
                          const std::string& model) {
  std::fprintf(stderr, "MISMATCH %s\n  value layer: %s\n  model:       %s\n", what.c_str(),
               ours.c_str(), model.c_str());
  std::abort();
}

// A variable of any type, for the value layer's typed assignment.
class Var : public rt::Value {
 public:
  explicit Var(rt::TypeInfo t) : Value(t, rt::Datum()) {}
};

// Both overloads must use the same words for the same outcome, since check_read compares the two
// sides as text.
std::string outcome_text(rt::NumberReading::Outcome o) {
  switch (o) {
    case rt::NumberReading::Outcome::Ok:
      return "ok";
    case rt::NumberReading::Outcome::NoNumber:
      return "no number";
    case rt::NumberReading::Outcome::TooLong:
      return "too long";
  }
  return "?";
}
std::string outcome_text(ref::Read o) {
  return o == ref::Read::Ok ? "ok" : o == ref::Read::NoNumber ? "no number" : "too long";
}

// An empty result shows as "overflow" on both sides, whatever kept the operation from giving a
// number, so two empty results count as agreement.
std::string show(const std::optional<rt::Number>& n) {
  return n ? n->to_string() : "overflow";
}
std::string show(const std::optional<ref::RefDec>& n) {
  return n ? n->text() : "overflow";
}

// Outcome, digits and the rounding flag go into one string for each side, so a difference in any
// of them is a finding. Value and flag are added only when that side read a number.
void check_read(std::string_view t, int scale) {
  rt::NumberReading ours = rt::Number::read(t, scale);
  ref::Reading model = ref::read(t, scale);
  std::string what = "read \"" + std::string(t) + "\" at scale " + std::to_string(scale);
  std::string o = outcome_text(ours.outcome), m = outcome_text(model.outcome);
  if (ours.outcome == rt::NumberReading::Outcome::Ok)
    o += " " + ours.value.to_string() + (ours.rounded ? " rounded" : "");
  if (model.outcome == ref::Read::Ok)
    m += " " + model.value.text() + (model.rounded ? " rounded" : "");
  if (o != m) finding(what, o, m);
}

// The typed assignment as a form does it: the status, and the value kept.
void check_assign(std::string_view t, const rt::TypeInfo& type) {
  Var v(type);
  rt::Status s = v.assign_text(t);
  // The kept value is compared only when the status is 0; after an error the status alone must
  // match.
  std::string ours = std::to_string(s) + (s == 0 ? " " + v.to_text() : "");

  std::string model;
  // Only blanks are trimmed. A text of one tab is not blank here and goes on to the model's
  // reader.
  std::string_view trimmed = t;
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  if (trimmed.empty()) {
    model = "0 ";  // blank text is NULL
  } else if (type.kind == rt::Kind::Decimal) {
    // The range check looks at the value as read at the type's scale: DECIMAL(5,2) leaves 5 - 2 =
    // 3 whole digits, so 999 fits and 1000 does not. Zero is let through first, so it fits even
    // DECIMAL(2,2), which has no place before the point.
    ref::Reading r = ref::read(t, type.scale);
    if (r.outcome == ref::Read::NoNumber)
      model = std::to_string(rt::err::kBadNumber);
    else if (r.outcome == ref::Read::TooLong ||
             (!r.value.is_zero() && r.value.whole_digits() > type.precision - type.scale))
      model = std::to_string(rt::err::kDecimalRange);
    else {
      // Digits and scale must change together to keep the value: 1.5, held as 15 at scale 1,
      // becomes 150 at scale 2.
      ref::RefDec d = r.value;
      d.mag = ref::shifted(d.mag, type.scale - d.scale);
      d.scale = type.scale;
      model = "0 " + d.text();
    }
  } else {
    bool small = type.kind == rt::Kind::SmallInt;
    rt::Status range = small ? rt::err::kSmallIntRange : rt::err::kIntegerRange;
    // A fraction lost at scale 0 is a bad number, and this is tested before the range: 99999.5
    // into a SMALLINT expects kBadNumber. The bound is on the magnitude, so -32768 is as much out
    // of range as 32768.
    ref::Reading r = ref::read(t, 0);
    if (r.outcome == ref::Read::NoNumber || (r.outcome == ref::Read::Ok && r.rounded))
      model = std::to_string(rt::err::kBadNumber);
    else if (r.outcome == ref::Read::TooLong ||
             ref::ucmp(r.value.mag, small ? "32767" : "2147483647") > 0)
      model = std::to_string(range);
    else
      model = "0 " + r.value.text();
  }
  if (ours != model)
    finding("assign \"" + std::string(t) + "\" to " + type.sql_name(), ours, model);
}

// The number crosses to the model as text, read at the largest scale so that no decimals are
// rounded away.
ref::RefDec model_of(const rt::Number& n) {
  std::string t = n.to_string();
  return ref::read(t, ref::kMaxScale).value;
}

void check_arithmetic(const rt::Number& a, const rt::Number& b) {
  ref::RefDec x = model_of(a), y = model_of(b);
  const std::string pair = a.to_string() + " and " + b.to_string();
  // Checked first, because a wrong conversion would make every later comparison meaningless.
  if (x.text() != a.to_string()) finding("model of " + a.to_string(), a.to_string(), x.text());

  int c = (a < b) ? -1 : (a == b) ? 0 : 1;
  int mc = ref::compare(x, y);
  if (c != mc) finding("compare " + pair, std::to_string(c), std::to_string(mc));

  // Results are compared as text, so the scale counts too: 1.5 and 1.50 would be a mismatch.
  struct Op {
    const char* name;
    std::optional<rt::Number> ours;
    std::optional<ref::RefDec> model;
  } const ops[] = {
      {"+", rt::Number::add(a, b), ref::add(x, y)},
      {"-", rt::Number::sub(a, b), ref::sub(x, y)},
      {"*", rt::Number::mul(a, b), ref::mul(x, y)},
      {"/", rt::Number::div(a, b), ref::div(x, y)},
  };
  for (const Op& op : ops)
    if (show(op.ours) != show(op.model))
      finding(a.to_string() + " " + op.name + " " + b.to_string(), show(op.ours), show(op.model));

  // Printing and reading back gives the same number, scale included.
  auto back = rt::Number::parse(a.to_string());
  if (!back || back->to_string() != a.to_string() || !(*back == a))
    finding("round trip of " + a.to_string(), back ? back->to_string() : "none", a.to_string());
}

void check_scaling(const rt::Number& a, int scale) {
  ref::RefDec x = model_of(a);
  std::string what = a.to_string() + " at scale " + std::to_string(scale);
  std::string ours = a.rounded(scale).to_string();
  std::string model = ref::round_to(x, scale).text();
  if (ours != model) finding("rounded " + what, ours, model);

  auto up = a.rescaled_up(scale);
  std::string mu = "none";
  // A scale no larger than the number's own leaves it unchanged. Otherwise zeros are appended if
  // the digits still fit: 1.5 at scale 4 needs 2 + 3 = 5 digits and gives 1.5000.
  if (scale <= x.scale)
    mu = x.text();
  else if (int(x.mag.size()) + (scale - x.scale) <= ref::kDigits && scale <= ref::kMaxScale)
    mu = ref::RefDec{x.neg, ref::shifted(x.mag, scale - x.scale), scale}.text();
  if ((up ? up->to_string() : "none") != mu)
    finding("rescaled_up " + what, up ? up->to_string() : "none", mu);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 400) return 0;  // longer numbers add nothing but time
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t nl1 = in.find('\n');
  // Without a line feed the whole input is the first number, and the second stays empty.
  std::string_view a = in.substr(0, nl1), b, params;
  if (nl1 != std::string_view::npos) {
    std::string_view rest = in.substr(nl1 + 1);
    size_t nl2 = rest.find('\n');
    b = rest.substr(0, nl2);
    if (nl2 != std::string_view::npos) params = rest.substr(nl2 + 1);
  }
  // The casts keep bytes above 127 from giving a negative remainder. A second byte of 65 gives
  // precision 1 + 65 % 32 = 2; missing bytes give scale 2 and precision 13.
  int scale = params.size() > 0 ? (unsigned char)params[0] % (ref::kMaxScale + 1) : 2;
  int precision = params.size() > 1 ? 1 + (unsigned char)params[1] % 32 : 13;
  // A DECIMAL's scale may not exceed its precision, so scale 8 with precision 5 becomes
  // DECIMAL(5,5).
  int dscale = std::min(scale, precision);

  for (std::string_view t : {a, b})
    for (int s : {0, scale, dscale, ref::kMaxScale}) check_read(t, s);
  for (std::string_view t : {a, b}) {
    check_assign(t, rt::TypeInfo::decimal(precision, dscale));
    check_assign(t, rt::TypeInfo::integer());
    check_assign(t, rt::TypeInfo::smallint());
  }

  auto x = rt::Number::parse(a), y = rt::Number::parse(b);
  if (x) check_scaling(*x, scale);
  if (x && y) {
    check_arithmetic(*x, *y);
    // Both orders, since subtraction, division and "<" depend on which operand comes first.
    check_arithmetic(*y, *x);
  }
  return 0;
}
