// Translation of the programs' statements for a backend. Only three things
// are rewritten: `matches` (SQLite calls the function the backend registers
// on each connection; PostgreSQL uses a regular expression on the value
// without its trailing blanks); for PostgreSQL, the `?` placeholders, which
// become $1..$n; and for SQLite, a select's closing FOR UPDATE, which SQLite
// does not read and does not need: a write transaction there holds the whole
// database's write lock from its begin. Every other token goes through
// exactly as the program wrote it.
#include "sql/translate.h"

#include <optional>

#include "pattern/pattern.h"
#include "sql/tokens.h"

namespace rt::sql {
namespace {

constexpr std::string_view kMatchesFunction = "dunmaris_matches";

// Words that can stand before `matches` without being its left operand, so
// that a column really named "matches" is not taken for the operator.
bool keyword(const Token& t) {
  for (std::string_view w : {"select", "where", "and", "or", "not", "on", "having", "when", "then",
                             "else", "by", "from", "set", "distinct"})
    if (is_word(t, w)) return true;
  return false;
}

bool operand(const Token& t) {
  return (t.kind == Tok::Name && !keyword(t)) || t.kind == Tok::Param || t.kind == Tok::String;
}

// One `a [not] matches b` found in the token list.
struct Match {
  size_t first;  // index of the left operand
  size_t last;   // index of the right operand
  bool negated;
};

class Translator {
 public:
  Translator(std::string_view sql, Dialect d) : toks_(tokenize(sql)), dialect_(d) {
    out_.original = std::string(sql);
  }

  Translated run() {
    for (size_t i = 0; i < toks_.size();) {
      if (size_t end = closing_for_update(i); end != npos) {
        i = end;
      } else if (auto m = match_at(i)) {
        emit_match(*m);
        i = m->last + 1;
      } else {
        emit(toks_[i], ParamRole::Value);
        ++i;
      }
    }
    return std::move(out_);
  }

 private:
  size_t next(size_t i) const {
    for (++i; i < toks_.size(); ++i)
      if (significant(toks_[i])) return i;
    return npos;
  }

  // On SQLite, the index after a FOR UPDATE that starts at token i and ends
  // the statement; else npos.
  size_t closing_for_update(size_t i) const {
    if (dialect_ != Dialect::SQLite || !is_word(toks_[i], "for")) return npos;
    size_t update = next(i);
    if (update == npos || !is_word(toks_[update], "update")) return npos;
    size_t after = next(update);
    if (after != npos && toks_[after].text != ";") return npos;
    return update + 1;
  }

  // A match whose left operand starts at token i.
  std::optional<Match> match_at(size_t i) const {
    if (!operand(toks_[i])) return std::nullopt;
    size_t op = next(i);
    bool negated = false;
    if (op != npos && is_word(toks_[op], "not")) {
      negated = true;
      op = next(op);
    }
    if (op == npos || !is_word(toks_[op], "matches")) return std::nullopt;
    size_t right = next(op);
    if (right == npos || !operand(toks_[right])) return std::nullopt;
    // PostgreSQL can take a pattern from a placeholder or a literal only.
    if (dialect_ == Dialect::Postgres && toks_[right].kind == Tok::Name) return std::nullopt;
    return Match{i, right, negated};
  }

  // The text of an operand, counting a placeholder in its place.
  std::string operand_text(const Token& t, ParamRole role) {
    if (t.kind != Tok::Param) return std::string(t.text);
    out_.params.push_back(role);
    // Appended rather than prepended: g++ 12 at -O3 reports a false
    // -Wrestrict on a literal put before a temporary string.
    if (dialect_ == Dialect::Postgres)
      return std::string("$").append(std::to_string(out_.params.size()));
    return "?";
  }

  void emit(const Token& t, ParamRole role) { out_.text += operand_text(t, role); }

  void emit_match(const Match& m) {
    const Token& left = toks_[m.first];
    const Token& right = toks_[m.last];
    std::string a = operand_text(left, ParamRole::Value);
    if (dialect_ == Dialect::SQLite) {
      std::string b = operand_text(right, ParamRole::Pattern);
      if (m.negated) out_.text += "NOT ";
      out_.text += std::string(kMatchesFunction) + "(" + a + ", " + b + ")";
      return;
    }
    std::string b = right.kind == Tok::String ? quote_string(Pattern(string_body(right)).regex())
                                              : operand_text(right, ParamRole::Pattern);
    out_.text += "rtrim(" + a + (m.negated ? ") !~ " : ") ~ ") + b;
  }

  static constexpr size_t npos = static_cast<size_t>(-1);
  std::vector<Token> toks_;
  Dialect dialect_;
  Translated out_;
};

}  // namespace

Translated translate(std::string_view sql, Dialect dialect) {
  return Translator(sql, dialect).run();
}

}  // namespace rt::sql
