// Fuzz target: query by example, from the criteria a clerk types to the rows
// the condition selects.
//
// Input: one byte that chooses the field's type (CHAR(5), SMALLINT,
// INTEGER, DECIMAL(8,4) or DATE), then the criteria. The runtime's
// criterion() turns them into a condition on column "c". The target reads
// the criteria itself, by the rules of the criteria language, into
// alternatives, and then checks:
//   - the runtime refuses exactly the criteria that the target cannot read;
//   - the condition parses under a strict grammar (terms on "c" joined by
//     " or " in parentheses, every literal a quoted string or a number), and
//     its terms are the target's alternatives, operator for operator and
//     value for value: nothing typed can change the condition's structure;
//   - run on a small SQLite table through the runtime's SQL layer, the
//     condition selects exactly the rows that the target's own matcher
//     selects (SQL NULL rules, CHAR without trailing blanks, exact numbers,
//     dates, and `matches` patterns by the target's own pattern matcher).
// Literal numbers are read by the decimal model of reference_decimal.h,
// dates by the value layer's date reader (fuzzed on its own elsewhere).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/check.h"
#include "fuzz_target.h"
#include "reference_decimal.h"
#include "screen/query.h"
#include "sql/sql.h"
#include "value/record.h"

namespace {

[[noreturn]] void finding(const std::string& what, const std::string& criteria,
                          const std::string& detail) {
  std::fprintf(stderr, "MISMATCH %s\n  criteria:  \"%s\"\n  %s\n", what.c_str(), criteria.c_str(),
               detail.c_str());
  std::abort();
}

// --- the field types and the rows of each table --------------------------

struct Table {
  const char* name;
  rt::TypeInfo type;
  std::vector<const char*> values;  // nullptr: NULL; as SQL literals' contents
};

const std::vector<Table>& tables() {
  static const std::vector<Table> t = {
      {"t_char",
       rt::TypeInfo::char_(5),
       {"B05", "B20", "D05", "D20", "UNL87", "ULSD", "DSL", "O'Br", "a*b", "[x]", "B", "", "b05",
        "B05 1", " B05", "\\", "?", "z", nullptr}},
      {"t_smallint",
       rt::TypeInfo::smallint(),
       {"1", "2", "3", "4", "5", "-7", "0", "12", "112", "32767", "-32767", "999", nullptr}},
      {"t_integer",
       rt::TypeInfo::integer(),
       {"112", "999", "1001", "6001", "430010", "2147483647", "-2147483647", "0", "-1", nullptr}},
      {"t_decimal",
       rt::TypeInfo::decimal(8, 4),
       {"3.8990", "3.0000", "3.2290", "4.1990", "0.0016", "9999.9999", "-9999.9999", "0", "3.1235",
        "-0.0001", "1", nullptr}},
      {"t_date",
       rt::TypeInfo::date(),
       {"2026-12-01", "2026-11-30", "2026-01-05", "2026-12-31", "1900-01-01", "9999-12-31",
        "2000-02-29", nullptr}},
  };
  return t;
}

// --- the criteria language, read by the target --------------------------

struct Alt {
  enum Kind { IsNull, Compare, Between, Matches } kind = IsNull;
  std::string op;    // Compare: "=", "<", "<=", ">", ">=", "<>"
  std::string a, b;  // the values' texts: CHAR as typed, numbers and dates normalised
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// A value of the field's type in normal form, or nullopt when the field
// cannot hold it.
std::optional<std::string> value_of(const rt::TypeInfo& type, std::string_view v) {
  switch (type.kind) {
    case rt::Kind::Char:
      return std::string(v);
    case rt::Kind::Date: {
      auto d = rt::CalendarDate::parse_user(v);
      if (!d) return std::nullopt;
      return d->iso();
    }
    case rt::Kind::Decimal: {
      ref::Reading r = ref::read(v, type.scale);
      if (r.outcome != ref::Read::Ok) return std::nullopt;
      if (!r.value.is_zero() && r.value.whole_digits() > type.precision - type.scale)
        return std::nullopt;
      return r.value.text();
    }
    default: {
      ref::Reading r = ref::read(v, 0);
      if (r.outcome != ref::Read::Ok || r.rounded) return std::nullopt;
      const char* max = type.kind == rt::Kind::SmallInt ? "32767" : "2147483647";
      if (ref::ucmp(r.value.mag, max) > 0) return std::nullopt;
      return r.value.text();
    }
  }
}

// The alternatives of the criteria; nullopt when they cannot be read.
std::optional<std::vector<Alt>> read_criteria(const rt::TypeInfo& type, std::string_view text) {
  std::vector<Alt> out;
  std::string_view all = trim(text);
  if (all.empty()) return out;
  for (;;) {
    size_t bar = all.find('|');
    std::string_view t = trim(all.substr(0, bar));
    if (t.empty()) return std::nullopt;
    Alt alt;
    static const char* const kOps[] = {"<=", ">=", "<>", "!=", "<", ">", "="};
    const char* op = nullptr;
    for (const char* o : kOps)
      if (t.substr(0, std::string_view(o).size()) == o) {
        op = o;
        break;
      }
    if (t == "=") {
      alt.kind = Alt::IsNull;
    } else if (op) {
      auto v = value_of(type, trim(t.substr(std::string_view(op).size())));
      if (trim(t.substr(std::string_view(op).size())).empty() || !v) return std::nullopt;
      alt.kind = Alt::Compare;
      alt.op = std::string(op) == "!=" ? "<>" : op;
      alt.a = *v;
    } else if (size_t colon = t.find(':'); colon != std::string_view::npos) {
      std::string_view x = trim(t.substr(0, colon)), y = trim(t.substr(colon + 1));
      auto vx = value_of(type, x), vy = value_of(type, y);
      if (x.empty() || y.empty() || !vx || !vy) return std::nullopt;
      alt.kind = Alt::Between;
      alt.a = *vx;
      alt.b = *vy;
    } else if (type.kind == rt::Kind::Char && t.find_first_of("*?[") != std::string_view::npos) {
      alt.kind = Alt::Matches;
      alt.a = std::string(t);
    } else {
      auto v = value_of(type, t);
      if (!v) return std::nullopt;
      alt.kind = Alt::Compare;
      alt.op = "=";
      alt.a = *v;
    }
    out.push_back(alt);
    if (bar == std::string_view::npos) break;
    all = all.substr(bar + 1);
  }
  return out;
}

// --- the condition, read under a strict grammar ----------------------------

class ConditionReader {
 public:
  explicit ConditionReader(std::string_view s) : s_(s) {}

  // The terms, or nullopt when the text is not exactly such a condition.
  std::optional<std::vector<Alt>> read() {
    std::vector<Alt> terms;
    bool paren = eat("(");
    do {
      auto t = term();
      if (!t) return std::nullopt;
      terms.push_back(*t);
    } while (paren && eat(" or "));
    if (paren && (!eat(")") || terms.size() < 2)) return std::nullopt;
    if (i_ != s_.size()) return std::nullopt;
    return terms;
  }

 private:
  bool eat(std::string_view w) {
    if (s_.substr(i_, w.size()) != w) return false;
    i_ += w.size();
    return true;
  }
  std::optional<std::string> quoted() {
    if (!eat("'")) return std::nullopt;
    std::string out;
    while (i_ < s_.size()) {
      char c = s_[i_++];
      if (c != '\'') {
        out += c;
      } else if (i_ < s_.size() && s_[i_] == '\'') {
        out += '\'';
        ++i_;
      } else {
        return out;
      }
    }
    return std::nullopt;
  }
  std::optional<std::string> number() {
    size_t start = i_;
    eat("-");
    size_t d = i_;
    while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
    if (i_ == d) return std::nullopt;
    if (eat(".")) {
      size_t f = i_;
      while (i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '9') ++i_;
      if (i_ == f) return std::nullopt;
    }
    return std::string(s_.substr(start, i_ - start));
  }
  std::optional<std::string> literal() {
    if (i_ < s_.size() && s_[i_] == '\'') return quoted();
    return number();
  }
  std::optional<Alt> term() {
    Alt a;
    if (!eat("c ")) return std::nullopt;
    if (eat("is null")) {
      a.kind = Alt::IsNull;
      return a;
    }
    if (eat("between ")) {
      auto x = literal();
      if (!x || !eat(" and ")) return std::nullopt;
      auto y = literal();
      if (!y) return std::nullopt;
      a.kind = Alt::Between;
      a.a = *x;
      a.b = *y;
      return a;
    }
    if (eat("matches ")) {
      auto p = quoted();
      if (!p) return std::nullopt;
      a.kind = Alt::Matches;
      a.a = *p;
      return a;
    }
    for (const char* op : {"<=", ">=", "<>", "<", ">", "="}) {
      if (!eat(op)) continue;
      if (!eat(" ")) return std::nullopt;
      auto x = literal();
      if (!x) return std::nullopt;
      a.kind = Alt::Compare;
      a.op = op;
      a.a = *x;
      return a;
    }
    return std::nullopt;
  }

  std::string_view s_;
  size_t i_ = 0;
};

// --- the target's matcher ---------------------------------------------------

std::string rtrim(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// `matches`: "*" any text, "?" one character, "[...]" one of a class
// ("[^...]" none of it; "a-z" a range, read low to high whichever way it is
// typed; a "]" first in the class is a member; "-" last is a member),
// "\" the next character as it stands (a "\" at the very end matches
// nothing), a "[" without its "]" itself. Trailing blanks of value and
// pattern do not count.
struct PatternItem {
  enum Kind { Char, One, Any, Class } kind;
  char c = 0;
  bool negated = false;
  std::vector<std::pair<unsigned char, unsigned char>> ranges;

  static PatternItem of(Kind k, char ch = 0) {
    PatternItem p;
    p.kind = k;
    p.c = ch;
    return p;
  }
};

std::vector<PatternItem> read_pattern(std::string_view p) {
  p = std::string_view(p.data(), rtrim(p).size());
  std::vector<PatternItem> out;
  for (size_t i = 0; i < p.size(); ++i) {
    char c = p[i];
    if (c == '\\') {
      if (i + 1 < p.size()) out.push_back(PatternItem::of(PatternItem::Char, p[++i]));
    } else if (c == '*') {
      out.push_back(PatternItem::of(PatternItem::Any));
    } else if (c == '?') {
      out.push_back(PatternItem::of(PatternItem::One));
    } else if (c == '[') {
      PatternItem cls = PatternItem::of(PatternItem::Class);
      size_t j = i + 1;
      if (j < p.size() && p[j] == '^') cls.negated = true, ++j;
      size_t first = j;
      bool closed = false;
      auto member = [&](size_t& k) {
        char m = p[k];
        if (m == '\\' && k + 1 < p.size()) m = p[++k];
        return (unsigned char)m;
      };
      while (j < p.size()) {
        if (p[j] == ']' && j > first) {
          closed = true;
          break;
        }
        unsigned char lo = member(j);
        if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != ']') {
          j += 2;
          unsigned char hi = member(j);
          cls.ranges.push_back({std::min(lo, hi), std::max(lo, hi)});
        } else {
          cls.ranges.push_back({lo, lo});
        }
        ++j;
      }
      if (closed) {
        out.push_back(cls);
        i = j;
      } else {
        out.push_back(PatternItem::of(PatternItem::Char, '['));
      }
    } else {
      out.push_back(PatternItem::of(PatternItem::Char, c));
    }
  }
  return out;
}

bool accepts(const PatternItem& it, unsigned char c) {
  switch (it.kind) {
    case PatternItem::Char:
      return (unsigned char)it.c == c;
    case PatternItem::One:
    case PatternItem::Any:
      return true;
    case PatternItem::Class: {
      bool in = false;
      for (auto [lo, hi] : it.ranges) in |= c >= lo && c <= hi;
      return in != it.negated;
    }
  }
  return false;
}

// Whether the whole of `v` matches the whole pattern: at[i][j] tells whether
// the pattern from item i on matches the value from character j on.
bool matches(const std::vector<PatternItem>& p, const std::string& v) {
  std::vector<std::vector<char>> at(p.size() + 1, std::vector<char>(v.size() + 1, 0));
  at[p.size()][v.size()] = 1;
  for (size_t i = p.size(); i-- > 0;)
    for (size_t j = v.size() + 1; j-- > 0;) {
      if (p[i].kind == PatternItem::Any)
        at[i][j] = at[i + 1][j] || (j < v.size() && at[i][j + 1]);
      else
        at[i][j] = j < v.size() && accepts(p[i], (unsigned char)v[j]) && at[i + 1][j + 1];
    }
  return at[0][0];
}

// -1, 0, 1 between a stored value and a criterion value, both in normal form.
int compare(const rt::TypeInfo& type, const std::string& x, const std::string& y) {
  if (type.kind == rt::Kind::Char || type.kind == rt::Kind::Date) {
    int c = rtrim(x).compare(rtrim(y));  // ISO dates sort as text
    return c < 0 ? -1 : c > 0 ? 1 : 0;
  }
  return ref::compare(ref::read(x, ref::kMaxScale).value, ref::read(y, ref::kMaxScale).value);
}

bool selects(const rt::TypeInfo& type, const std::vector<Alt>& alts, const char* value) {
  if (alts.empty()) return true;
  for (const Alt& a : alts) {
    if (a.kind == Alt::IsNull) {
      if (!value) return true;
      continue;
    }
    if (!value) continue;
    std::string v = value;
    bool hit = false;
    switch (a.kind) {
      case Alt::Compare: {
        int c = compare(type, v, a.a);
        hit = a.op == "="    ? c == 0
              : a.op == "<>" ? c != 0
              : a.op == "<"  ? c < 0
              : a.op == "<=" ? c <= 0
              : a.op == ">"  ? c > 0
                             : c >= 0;
        break;
      }
      case Alt::Between:
        hit = compare(type, v, a.a) >= 0 && compare(type, v, a.b) <= 0;
        break;
      case Alt::Matches: {
        auto p = read_pattern(a.a);
        hit = matches(p, rtrim(v));
        break;
      }
      case Alt::IsNull:
        break;
    }
    if (hit) return true;
  }
  return false;
}

// --- the database -----------------------------------------------------------

std::string sql_literal(const char* v) {
  if (!v) return "NULL";
  std::string out = "'";
  for (const char* p = v; *p; ++p) out += *p == '\'' ? std::string("''") : std::string(1, *p);
  return out + "'";
}

void create_tables() {
  for (const Table& t : tables()) {
    rt::execute("CREATE TABLE " + std::string(t.name) + " (k INTEGER, c " + t.type.sql_name() +
                ")");
    int k = 0;
    for (const char* v : t.values) {
      std::string lit = t.type.is_numeric() && v ? std::string(v) : sql_literal(v);
      rt::execute("INSERT INTO " + std::string(t.name) + " VALUES (" + std::to_string(++k) + ", " +
                  lit + ")");
    }
  }
}

std::vector<int> selected(const Table& t, const std::string& condition) {
  std::vector<int> keys;
  rt::Integer k;
  rt::Cursor c;
  c.declare("SELECT k FROM " + std::string(t.name) + " WHERE " + condition + " ORDER BY k");
  for (auto row : c.each({}, rt::into(k))) keys.push_back(int(k.get()));
  return keys;
}

std::string keys_text(const std::vector<int>& keys) {
  std::string s;
  for (int k : keys) s += std::to_string(k) + " ";
  return s;
}

}  // namespace

// The tables live in a temporary SQLite file, made empty for each run and
// removed at its end.
static std::string g_db_path;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/dunmaris-fuzz-XXXXXX";
  int fd = mkstemp(path.data());
  if (fd < 0) {
    std::perror("fuzz_query: no temporary database");
    std::exit(1);
  }
  close(fd);
  unlink(path.c_str());  // a new database, not an empty file
  g_db_path = path;
  std::atexit([] {
    for (const char* end : {"", "-wal", "-shm", "-journal"}) unlink((g_db_path + end).c_str());
  });
  setenv("DATABASE_URL", path.c_str(), 1);
  rt::connect("dunmaris", {.create = true});
  create_tables();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 + size_t(rt::QueryByExample::kMaxCriteria)) return 0;
  const Table& table = tables()[data[0] % tables().size()];
  std::string criteria(reinterpret_cast<const char*>(data) + 1, size - 1);
  rt::Criterion r = rt::criterion("c", table.type, criteria);
  // What a clerk can type is printable; other bytes only must not break it.
  for (unsigned char ch : criteria)
    if (ch < 32 || ch > 126) return 0;

  auto alts = read_criteria(table.type, criteria);
  if (!r.ok()) {
    if (alts) finding("refused, but readable", criteria, "error: " + r.error);
    if (!r.condition.empty()) finding("refused with a condition", criteria, r.condition);
    return 0;
  }
  if (!alts) finding("taken, but not readable", criteria, "condition: " + r.condition);
  if (alts->empty()) {
    if (!r.condition.empty()) finding("blank criteria with a condition", criteria, r.condition);
    return 0;
  }

  auto terms = ConditionReader(r.condition).read();
  if (!terms) finding("condition of another structure", criteria, "condition: " + r.condition);
  if (terms->size() != alts->size())
    finding("condition with another number of terms", criteria, "condition: " + r.condition);
  for (size_t i = 0; i < alts->size(); ++i) {
    const Alt &want = (*alts)[i], &got = (*terms)[i];
    bool same = want.kind == got.kind && want.op == got.op;
    if (same && (want.kind == Alt::Compare || want.kind == Alt::Between))
      same = compare(table.type, got.a, want.a) == 0 &&
             (want.kind != Alt::Between || compare(table.type, got.b, want.b) == 0) &&
             (table.type.kind != rt::Kind::Char || (got.a == want.a && got.b == want.b));
    if (same && want.kind == Alt::Matches) same = got.a == want.a;
    if (!same)
      finding("term " + std::to_string(i + 1) + " is not what was typed", criteria,
              "condition: " + r.condition);
  }

  std::vector<int> expected;
  for (size_t i = 0; i < table.values.size(); ++i)
    if (selects(table.type, *alts, table.values[i])) expected.push_back(int(i + 1));
  rt::FaultTrap trap;
  std::vector<int> got;
  try {
    got = selected(table, r.condition);
  } catch (const rt::FaultException& e) {
    finding("the condition does not run", criteria, r.condition + ": " + e.what());
  }
  if (got != expected)
    finding("other rows selected", criteria,
            "condition: " + r.condition + "\n  selected: " + keys_text(got) +
                "\n  expected: " + keys_text(expected));
  return 0;
}
