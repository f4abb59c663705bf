// Query by example: the translation of criteria into conditions, and the
// run over the form in which the user types them.
#include "screen/query.h"

#include <optional>

#include "error/check.h"
#include "pattern/pattern.h"
#include "screen/field_edit.h"
#include "screen/form.h"
#include "screen/help.h"
#include "screen/screen.h"

namespace rt {
namespace {

// Turns what a user types into form fields into one SQL condition. QueryByExample::run edits the
// fields and passes each text to criterion, which splits it at "|" and has term translate each
// alternative, with literal checking values against the field's type. A Criterion brings back
// either a condition or an error; run shows the error and keeps the user in the form. Once all
// fields pass, where_text joins their conditions.
std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Doubles each quote so that it cannot end the literal early: it's becomes 'it''s'.
std::string quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// A literal of the field's type in the statement's own form: text quoted,
// numbers as the type writes them, dates as 'yyyy-mm-dd'.
struct Literal {
  std::string text;
  std::string error;
};

// Text is quoted without a check; any other type must accept the value first, and a refusal comes
// back in error with the typed value after it.
Literal literal(const TypeInfo& type, std::string_view value) {
  if (type.kind == Kind::Char) return {quoted(value), ""};
  detail::FieldValue v(type);
  Status s = v.assign_text(value);
  if (s < 0) {
    std::string why = detail::refusal_text(s, type);
    return {"", why + ": " + std::string(value)};
  }
  // Appended rather than prepended: g++ 12 at -O3 reports a false
  // -Wrestrict on a literal put before a temporary string.
  if (type.kind == Kind::Date)
    return {std::string("'").append(v.datum().as_date().iso()) + "'", ""};
  return {v.to_text(), ""};
}

// One alternative: "=", an operator and a value, a range, a pattern or a value.
Criterion term(std::string_view column, const TypeInfo& type, std::string_view t) {
  std::string col(column);
  // Must precede the operator loop, which would take a lone "=" as an operator lacking its value.
  if (t == "=") return {col + " is null", ""};
  // The two-character operators come first; otherwise ">=5" would match ">" and leave "=5" as the
  // value.
  static constexpr std::string_view kOps[] = {"<=", ">=", "<>", "!=", "<", ">", "="};
  for (std::string_view op : kOps) {
    if (t.substr(0, op.size()) != op) continue;
    std::string_view rest = trim(t.substr(op.size()));
    if (rest.empty()) return {"", "Enter a value after " + std::string(op)};
    Literal lit = literal(type, rest);
    if (!lit.error.empty()) return {"", lit.error};
    return {col + " " + std::string(op == "!=" ? "<>" : op) + " " + lit.text, ""};
  }
  // Only the first colon splits, for text fields too: 1:10 on qty gives "qty between 1 and 10".
  if (size_t colon = t.find(':'); colon != std::string_view::npos) {
    std::string_view a = trim(t.substr(0, colon)), b = trim(t.substr(colon + 1));
    if (a.empty() || b.empty()) return {"", "Enter a value on both sides of :"};
    Literal la = literal(type, a), lb = literal(type, b);
    if (!la.error.empty()) return {"", la.error};
    if (!lb.error.empty()) return {"", lb.error};
    return {col + " between " + la.text + " and " + lb.text, ""};
  }
  // Operators and ranges have been handled by now, so ">a*" compares with the plain text a*.
  if (type.kind == Kind::Char && Pattern(t).uses_pattern_syntax())
    return {col + " matches " + quoted(t), ""};
  Literal lit = literal(type, t);
  if (!lit.error.empty()) return {"", lit.error};
  return {col + " = " + lit.text, ""};
}

}  // namespace

// Blank criteria give an empty condition without an error, which where_text skips. On qty, "1|5:9"
// gives "(qty = 1 or qty between 5 and 9)".
Criterion criterion(std::string_view column, const TypeInfo& type, std::string_view criteria) {
  std::string_view all = trim(criteria);
  if (all.empty()) return {};
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    // Every bar separates, quoted or not. After a trailing one, as in "1|", the next alternative
    // is empty and is refused.
    size_t bar = all.find('|', start);
    std::string_view alt =
        trim(all.substr(start, bar == std::string_view::npos ? bar : bar - start));
    if (alt.empty()) return {"", "Enter a value on both sides of |"};
    Criterion c = term(column, type, alt);
    if (!c.ok()) return c;
    parts.push_back(c.condition);
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  if (parts.size() == 1) return {parts.front(), ""};
  // The parentheses keep the alternatives together when where_text adds "and", which binds tighter
  // than "or".
  std::string out = "(";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? " or " : "") + parts[i];
  return {out + ")", ""};
}

std::string where_text(const std::vector<std::string>& conditions) {
  std::string out;
  for (const std::string& c : conditions) {
    if (c.empty()) continue;
    if (!out.empty()) out += " and ";
    out += c;
  }
  // With no criteria at all the result is still a condition, one that holds for every row.
  return out.empty() ? " 1=1" : out;
}

QueryByExample::QueryByExample(std::vector<QueryField> fields) : fields_(std::move(fields)) {}

QueryByExample& QueryByExample::help(int number) {
  help_ = number;
  return *this;
}

QueryByExample& QueryByExample::before_query(std::function<void()> fn) {
  before_ = std::move(fn);
  return *this;
}

// Returns an empty string only on interrupt; accepting blank fields returns " 1=1".
std::string QueryByExample::run() {
  detail::OpenForm& form = detail::current_open_form();
  const FormLayout& layout = *form.layout;
  std::vector<int> idx;
  for (const QueryField& q : fields_) {
    int i = layout.index_of(q.field);
    if (i < 0) fatal(err::kOther, "Form " + form.name + " has no field " + q.field);
    idx.push_back(i);
    form.texts[size_t(i)].clear();
    form.offsets[size_t(i)] = 0;
    detail::paint_field(form, i);
  }
  const int n = int(idx.size());
  // Runs on every return and on exceptions. The active field is unset before the repaint, so that
  // it is painted as inactive.
  struct Restore {
    detail::OpenForm& form;
    ~Restore() {
      int old = form.active;
      form.active = -1;
      if (old >= 0) detail::paint_field(form, old);
      comment("");
    }
  } restore{form};
  // Takes a position in idx, while form.active holds the layout's own index.
  auto activate = [&](int i) {
    int old = form.active;
    form.active = idx[size_t(i)];
    if (old >= 0) detail::paint_field(form, old);
    detail::paint_field(form, form.active);
    comment(layout.fields()[size_t(idx[size_t(i)])].def.comment);
  };
  auto check = [&](int i) {
    const FormField& f = layout.fields()[size_t(idx[size_t(i)])];
    return criterion(fields_[size_t(i)].column, f.type, form.texts[size_t(idx[size_t(i)])]);
  };

  if (before_) before_();
  // Without fields, the step to the next one below would divide by zero.
  if (n == 0) return where_text({});

  int cur = 0;
  std::optional<detail::FieldEditor> editor;
  bool enter = true;
  for (;;) {
    // The editor is rebuilt only on entering a field; after help, a beep or an error the same one
    // carries on.
    if (enter) {
      activate(cur);
      const FormField& f = layout.fields()[size_t(idx[size_t(cur)])];
      editor.emplace(f.width, kMaxCriteria, f.def.upshift, false, detail::editing_for(f.type));
      enter = false;
    }
    detail::EditEnd e = detail::edit_field(form, idx[size_t(cur)], *editor);
    Key k = e.key;
    if (k == key::Interrupt) {
      int_flag = 1;
      return std::string();
    }
    if (k == key::Help) {
      if (help_ > 0)
        show_help(help_);
      else
        note("There is no help for this query.");
      comment(layout.fields()[size_t(idx[size_t(cur)])].def.comment);
      continue;
    }
    int go = is_next_field_key(k) ? 1 : is_previous_field_key(k) ? -1 : 0;
    if (k != key::Accept && go == 0) {
      beep();
      continue;
    }
    // Moving either way, like accepting, needs valid criteria in the current field.
    Criterion c = check(cur);
    if (!c.ok()) {
      error(c.error);
      continue;
    }
    if (go != 0) {
      // Adding n keeps the remainder from going negative: back from 0 among 3 fields gives 2.
      cur = (cur + go + n) % n;
      enter = true;
      continue;
    }
    // Accept: every field's criteria must hold; the first that does not
    // takes the cursor.
    std::vector<std::string> conditions;
    int bad = -1;
    for (int i = 0; i < n && bad < 0; ++i) {
      Criterion ci = check(i);
      if (!ci.ok()) {
        error(ci.error);
        bad = i;
      }
      conditions.push_back(ci.condition);
    }
    if (bad < 0) return where_text(conditions);
    cur = bad;
    enter = true;
  }
}

}  // namespace rt
