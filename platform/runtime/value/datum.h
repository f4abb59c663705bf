// Datum: one value of any database type, or NULL, as it crosses between the
// program's variables and the SQL layer, the report writer and the forms.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "error/status.h"
#include "value/calendar.h"
#include "value/number.h"

namespace rt {

enum class Kind { Char, SmallInt, Integer, Decimal, Date };

// The declared type of a variable or a column.
struct TypeInfo {
  Kind kind = Kind::Char;
  int length = 0;     // CHAR(n)
  int precision = 0;  // DECIMAL(p,s)
  int scale = 0;

  static TypeInfo char_(int n) { return {Kind::Char, n, 0, 0}; }
  static TypeInfo smallint() { return {Kind::SmallInt, 0, 0, 0}; }
  static TypeInfo integer() { return {Kind::Integer, 0, 0, 0}; }
  static TypeInfo decimal(int p, int s) { return {Kind::Decimal, 0, p, s}; }
  static TypeInfo date() { return {Kind::Date, 0, 0, 0}; }

  bool is_numeric() const {
    return kind == Kind::SmallInt || kind == Kind::Integer || kind == Kind::Decimal;
  }
  // "CHAR(5)", "SMALLINT", "DECIMAL(13,2)", ...
  std::string sql_name() const;
  friend bool operator==(const TypeInfo&, const TypeInfo&) = default;
};

class Datum {
 public:
  Datum() = default;  // NULL
  static Datum null() { return Datum(); }
  static Datum integer(long long v) { return Datum(V(v)); }
  static Datum number(const Number& v) { return Datum(V(v)); }
  static Datum text(std::string v) { return Datum(V(std::move(v))); }
  static Datum date(CalendarDate v) { return Datum(V(v)); }

  bool is_null() const { return v_.index() == 0; }
  bool is_integer() const { return v_.index() == 1; }
  bool is_number() const { return v_.index() == 2; }
  bool is_text() const { return v_.index() == 3; }
  bool is_date() const { return v_.index() == 4; }

  long long as_integer() const { return std::get<1>(v_); }
  const Number& as_number() const { return std::get<2>(v_); }
  const std::string& as_text() const { return std::get<3>(v_); }
  CalendarDate as_date() const { return std::get<4>(v_); }

  // Setters for a datum that is read into again and again (the SQL layer's
  // row buffer): text reuses the string's storage.
  void set_text(std::string_view s) {
    if (auto* t = std::get_if<std::string>(&v_))
      t->assign(s);
    else
      v_ = std::string(s);
  }

  // Any numeric datum as a Number (an integer becomes scale 0).
  Number to_number() const { return is_integer() ? Number(as_integer()) : as_number(); }

  friend bool operator==(const Datum&, const Datum&) = default;

 private:
  // The variables and the conversion to a type change text in place; what
  // they leave must fit the type (a CHAR(n) variable's text is n long).
  friend class Value;
  friend Status convert_in_place(Datum& d, const TypeInfo& t);
  // The text held, to change in place; nullptr when the datum holds no text.
  std::string* text_if() { return std::get_if<std::string>(&v_); }

  using V = std::variant<std::monostate, long long, Number, std::string, CalendarDate>;
  explicit Datum(V v) : v_(std::move(v)) {}
  V v_;
};

}  // namespace rt
