// Records: structs of rt values whose fields are declared once and then bind
// in that order to SQL placeholders and targets, report parameters and form
// fields.
//
//   struct RecParm {
//     rt::Char<50> path;
//     rt::Date begdate;
//     RT_FIELDS(path, begdate)
//   };
//
//   rt::into(mv_co_company_name, mv_city, mv_state)  // every field, then two
//   rt::args(lv_rec.fmd_invoice)
//
// A record may hold another record; its fields take their place in order.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "value/value.h"

// Declares the record's fields, in order. Place it last in the struct.
#define RT_FIELDS(...)                               \
  auto rt_fields() {                                 \
    return std::tie(__VA_ARGS__);                    \
  }                                                  \
  auto rt_fields() const {                           \
    return std::tie(__VA_ARGS__);                    \
  }                                                  \
  static std::vector<std::string> rt_field_names() { \
    return ::rt::split_field_names(#__VA_ARGS__);    \
  }

namespace rt {

std::vector<std::string> split_field_names(std::string_view list);

template <class R>
concept Record = requires(R& r) {
  r.rt_fields();
};

using Targets = std::vector<Value*>;
using Params = std::vector<const Value*>;

namespace detail {
template <class T>
void push_target(Targets& out, T& v) {
  if constexpr (Record<T>)
    std::apply([&](auto&... f) { (push_target(out, f), ...); }, v.rt_fields());
  else if constexpr (std::is_same_v<T, Targets>)
    out.insert(out.end(), v.begin(), v.end());
  else
    out.push_back(static_cast<Value*>(&v));
}
template <class T>
void push_param(Params& out, const T& v) {
  if constexpr (Record<T>)
    std::apply([&](const auto&... f) { (push_param(out, f), ...); }, v.rt_fields());
  else if constexpr (std::is_same_v<T, Params>)
    out.insert(out.end(), v.begin(), v.end());
  else
    out.push_back(static_cast<const Value*>(&v));
}
template <class R>
void push_names(std::vector<std::string>& out, const std::string& prefix);
template <class F>
void push_name(std::vector<std::string>& out, const std::string& name) {
  if constexpr (Record<F>)
    push_names<F>(out, name + ".");
  else
    out.push_back(name);
}
template <class R>
void push_names(std::vector<std::string>& out, const std::string& prefix) {
  auto names = R::rt_field_names();
  size_t i = 0;
  using Tuple = decltype(std::declval<R&>().rt_fields());
  [&]<size_t... I>(std::index_sequence<I...>) {
    ((push_name<std::remove_cvref_t<std::tuple_element_t<I, Tuple>>>(out, prefix + names[i++])),
     ...);
  }
  (std::make_index_sequence<std::tuple_size_v<Tuple>>{});
}
}  // namespace detail

// Targets of a fetch, a select or an input: variables and records, flattened.
template <class... T>
Targets into(T&... v) {
  Targets out;
  (detail::push_target(out, v), ...);
  return out;
}

// Values bound to placeholders, in order. The list keeps their addresses,
// so it binds variables only: a temporary (rt::args(rt::Integer(5)), a
// record given back by a function) is refused at compile time, as it would
// be gone before the list is read.
template <class... T>
Params args(const T&... v) {
  Params out;
  (detail::push_param(out, v), ...);
  return out;
}
template <class... T>
requires(!std::is_lvalue_reference_v<T> || ...) Params args(T&&... v)
= delete;

// Whether two records hold the same values, field by field, NULL the same as
// NULL: the rows a select's DISTINCT takes for one.
template <Record R>
bool same_values(const R& a, const R& b);

namespace detail {
template <class T>
bool same_value(const T& x, const T& y) {
  if constexpr (Record<T>) {
    return same_values(x, y);
  } else {
    if (x.is_null() || y.is_null()) return x.is_null() == y.is_null();
    return compare_values(x, y) == 0;
  }
}
}  // namespace detail

template <Record R>
bool same_values(const R& a, const R& b) {
  return std::apply(
      [&](const auto&... x) {
        return std::apply([&](const auto&... y) { return (detail::same_value(x, y) && ...); },
                          b.rt_fields());
      },
      a.rt_fields());
}

// Every field of a record set to NULL.
template <Record R>
void set_null(R& r) {
  for (Value* v : into(r)) v->set_null();
}

// Field names of a record type, nested records as "inner.field".
template <Record R>
std::vector<std::string> field_names() {
  std::vector<std::string> out;
  detail::push_names<R>(out, "");
  return out;
}

}  // namespace rt
