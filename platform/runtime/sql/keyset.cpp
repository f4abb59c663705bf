// The keyset statements of a scroll cursor: its statement cut at its closing
// ORDER BY, wrapped as a subquery, and read one row at a time around a key.
#include "sql/keyset.h"

#include <cctype>
#include <charconv>

#include "sql/tokens.h"

namespace rt::sql {
namespace {

constexpr std::string_view kAlias = "dunmaris_scroll";

struct OrderItem {
  int column;       // in the result, 0-based
  bool descending;  // DESC
};

// A result column's name as the outer statement writes it: plain when it is
// a plain lower-case name (as both engines give an unquoted column), else in
// double quotes.
std::string column_ref(const std::string& name) {
  bool plain = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
  for (char c : name)
    if (!(std::islower(static_cast<unsigned char>(c)) ||
          std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
      plain = false;
  if (plain) return name;
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// The index of the "order" token of the statement's closing ORDER BY (at the
// outermost level of parentheses), or toks.size().
size_t closing_order_by(const std::vector<Token>& toks) {
  size_t found = toks.size();
  int depth = 0;
  for (size_t i = 0; i < toks.size(); ++i) {
    if (!significant(toks[i])) continue;
    if (toks[i].text == "(") ++depth;
    if (toks[i].text == ")") --depth;
    if (depth != 0 || !is_word(toks[i], "order")) continue;
    size_t by = next_significant(toks, i);
    if (by < toks.size() && is_word(toks[by], "by")) found = i;
  }
  return found;
}

// The items of the ORDER BY whose "order" token is at `order`.
std::optional<std::vector<OrderItem>> order_items(const std::vector<Token>& toks, size_t order,
                                                  const std::vector<std::string>& columns,
                                                  std::string& why) {
  std::vector<OrderItem> items;
  size_t i = next_significant(toks, next_significant(toks, order));  // after "by"
  while (i < toks.size() && toks[i].text != ";") {
    const Token& t = toks[i];
    int column = -1;
    if (t.kind == Tok::Number) {
      int n = 0;
      auto [end, ec] = std::from_chars(t.text.data(), t.text.data() + t.text.size(), n);
      if (ec == std::errc() && end == t.text.data() + t.text.size() && n >= 1 &&
          size_t(n) <= columns.size())
        column = n - 1;
    } else if (t.kind == Tok::Name) {
      std::string_view name = t.text.substr(t.text.rfind('.') + 1);  // the column of t.column
      for (size_t c = 0; c < columns.size(); ++c) {
        if (!same_name(columns[c], name)) continue;
        if (column >= 0) {
          why = "The result has two columns named " + std::string(name);
          return std::nullopt;
        }
        column = int(c);
      }
    }
    if (column < 0) {
      why = "The ORDER BY of a scroll cursor names columns of its result; " + std::string(t.text) +
            " is none";
      return std::nullopt;
    }
    for (const OrderItem& o : items) {
      if (o.column != column) continue;
      why = "The ORDER BY of a scroll cursor names " + std::string(t.text) + " twice";
      return std::nullopt;
    }
    OrderItem item{column, false};
    i = next_significant(toks, i);
    if (i < toks.size() && (is_word(toks[i], "asc") || is_word(toks[i], "desc"))) {
      item.descending = is_word(toks[i], "desc");
      i = next_significant(toks, i);
    }
    items.push_back(item);
    if (i < toks.size() && toks[i].text == ",") {
      i = next_significant(toks, i);
    } else if (i < toks.size() && toks[i].text != ";") {
      why = "The ORDER BY of a scroll cursor is a list of columns; " + std::string(toks[i].text) +
            " ends it";
      return std::nullopt;
    }
  }
  if (items.empty()) why = "The ORDER BY of a scroll cursor names no column";
  if (items.empty()) return std::nullopt;
  return items;
}

// "c1, c2 DESC" in the order of `items`, or against it.
std::string order_list(const std::vector<OrderItem>& items, const std::vector<std::string>& columns,
                       bool reversed) {
  std::string out;
  for (const OrderItem& o : items) {
    if (!out.empty()) out += ", ";
    out += column_ref(columns[size_t(o.column)]);
    if (o.descending != reversed) out += " DESC";
  }
  return out;
}

// The condition that a row comes after the key (`forward`) or before it, in
// the order of `items`, which all run one way: one row value, which the
// engines seek in an index of the columns.
std::string beyond(const std::vector<OrderItem>& items, const std::vector<std::string>& columns,
                   bool forward) {
  std::string names, marks;
  for (const OrderItem& o : items) {
    names += (names.empty() ? "" : ", ") + column_ref(columns[size_t(o.column)]);
    marks += marks.empty() ? "?" : ", ?";
  }
  bool greater = forward != items[0].descending;
  return "(" + names + ") " + (greater ? ">" : "<") + " (" + marks + ")";
}

}  // namespace

std::optional<Keyset> keyset_statements(std::string_view sql,
                                        const std::vector<std::string>& columns,
                                        const std::vector<std::string>& lowest, std::string& why) {
  std::vector<Token> toks = tokenize(sql);
  size_t order = closing_order_by(toks);
  if (order == toks.size()) {
    why = "A scroll cursor's statement must end in an ORDER BY of a key of its rows";
    return std::nullopt;
  }
  auto items = order_items(toks, order, columns, why);
  if (!items) return std::nullopt;
  bool uniform = true;
  for (const OrderItem& o : *items) uniform = uniform && o.descending == (*items)[0].descending;
  if (!uniform) {
    why = "The ORDER BY of a scroll cursor runs one way (all ASC or all DESC)";
    return std::nullopt;
  }

  std::string body;
  for (size_t i = 0; i < order; ++i) body += toks[i].text;
  std::string from = "SELECT * FROM (" + body + ") " + std::string(kAlias);
  std::string forward = " ORDER BY " + order_list(*items, columns, false) + " LIMIT 1";
  std::string backward = " ORDER BY " + order_list(*items, columns, true) + " LIMIT 1";
  std::string key;
  for (const OrderItem& o : *items)
    key += (key.empty() ? "" : " AND ") + column_ref(columns[size_t(o.column)]) + " = ?";

  // The start of the order, where the backend names one: at or after the
  // lowest key (at or before it, for an order that runs down, which starts
  // at the highest: none is known, so such a read starts as it stands).
  std::string start_names, start_values;
  bool start = !(*items)[0].descending;
  for (const OrderItem& o : *items) {
    const std::string* low = size_t(o.column) < lowest.size() ? &lowest[size_t(o.column)] : nullptr;
    if (!low || low->empty()) start = false;
    if (!start) break;
    start_names += (start_names.empty() ? "" : ", ") + column_ref(columns[size_t(o.column)]);
    start_values += (start_values.empty() ? "" : ", ") + *low;
  }

  Keyset k;
  k.first = start ? from + " WHERE (" + start_names + ") >= (" + start_values + ")" + forward
                  : from + forward;
  k.after = from + " WHERE " + beyond(*items, columns, true) + forward;
  k.before = from + " WHERE " + beyond(*items, columns, false) + backward;
  k.at = from + " WHERE " + key + forward;
  for (const OrderItem& o : *items) k.key_columns.push_back(o.column);
  return k;
}

}  // namespace rt::sql
