// The SQL tokenizer: a single pass over the statement text, each token a view
// of the characters it covers, so that joining the tokens gives the text back
// unchanged.
#include "sql/tokens.h"

#include <cctype>

namespace rt::sql {
namespace {

bool name_start(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool name_char(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool digit(char c) {
  return c >= '0' && c <= '9';
}

// End of a quoted run that starts at `i` with quote `q`; a doubled quote stays
// inside. An unterminated run takes the rest of the text (the database then
// reports it).
size_t quoted_end(std::string_view s, size_t i, char q) {
  size_t j = i + 1;
  while (j < s.size()) {
    if (s[j] == q) {
      if (j + 1 < s.size() && s[j + 1] == q) {
        j += 2;
        continue;
      }
      return j + 1;
    }
    ++j;
  }
  return s.size();
}

size_t name_end(std::string_view s, size_t i) {
  size_t j = i;
  while (j < s.size() && name_char(s[j])) ++j;
  // Qualified parts: t1.city, rs_pump.*, owner.table.column
  while (j + 1 < s.size() && s[j] == '.') {
    if (name_start(s[j + 1])) {
      j += 1;
      while (j < s.size() && name_char(s[j])) ++j;
    } else if (s[j + 1] == '*') {
      j += 2;
      break;
    } else {
      break;
    }
  }
  return j;
}

size_t number_end(std::string_view s, size_t i) {
  size_t j = i;
  while (j < s.size() && digit(s[j])) ++j;
  if (j < s.size() && s[j] == '.') {
    ++j;
    while (j < s.size() && digit(s[j])) ++j;
  }
  if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
    size_t k = j + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    if (k < s.size() && digit(s[k])) {
      j = k;
      while (j < s.size() && digit(s[j])) ++j;
    }
  }
  return j;
}

}  // namespace

std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    Tok kind;
    size_t j;
    if (std::isspace(static_cast<unsigned char>(c))) {
      kind = Tok::Space;
      j = i + 1;
      while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      kind = Tok::Comment;
      j = s.find('\n', i);
      j = j == std::string_view::npos ? s.size() : j;
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      kind = Tok::Comment;
      j = s.find("*/", i + 2);
      j = j == std::string_view::npos ? s.size() : j + 2;
    } else if (c == '\'') {
      kind = Tok::String;
      j = quoted_end(s, i, '\'');
    } else if (c == '"') {
      kind = Tok::QuotedName;
      j = quoted_end(s, i, '"');
    } else if (c == '?') {
      kind = Tok::Param;
      j = i + 1;
    } else if (name_start(c)) {
      kind = Tok::Name;
      j = name_end(s, i);
    } else if (digit(c) || (c == '.' && i + 1 < s.size() && digit(s[i + 1]))) {
      kind = Tok::Number;
      j = number_end(s, i);
    } else {
      kind = Tok::Punct;
      j = i + 1;
    }
    out.push_back({kind, s.substr(i, j - i)});
    i = j;
  }
  return out;
}

bool is_word(const Token& t, std::string_view word) {
  return t.kind == Tok::Name && same_name(t.text, word);
}

bool statement_start(const std::vector<Token>& toks, size_t i) {
  while (i > 0) {
    --i;
    if (significant(toks[i])) return toks[i].text == ";";
  }
  return true;
}

size_t next_significant(const std::vector<Token>& toks, size_t i) {
  for (++i; i < toks.size(); ++i)
    if (significant(toks[i])) return i;
  return toks.size();
}

std::string with_char_collation(std::string_view script, std::string_view collation) {
  std::vector<Token> toks = tokenize(script);
  std::string out;
  bool in_create = false;
  size_t insert_after = toks.size();
  for (size_t i = 0; i < toks.size(); ++i) {
    const Token& t = toks[i];
    if (significant(t) && statement_start(toks, i)) {
      size_t j = next_significant(toks, i);
      if (j < toks.size() && (is_word(toks[j], "temp") || is_word(toks[j], "temporary")))
        j = next_significant(toks, j);
      in_create = is_word(t, "create") && j < toks.size() && is_word(toks[j], "table");
    }
    if (in_create && (is_word(t, "char") || is_word(t, "character"))) {
      size_t end = i;
      size_t j = next_significant(toks, i);
      if (j < toks.size() && toks[j].text == "(") {
        while (j < toks.size() && toks[j].text != ")") ++j;
        end = j;
        j = next_significant(toks, j);
      }
      bool has_collation = j < toks.size() && is_word(toks[j], "collate");
      bool varying = j < toks.size() && is_word(toks[j], "varying");
      if (!has_collation && !varying && end < toks.size()) insert_after = end;
    }
    out += t.text;
    if (i == insert_after) {
      out += " COLLATE ";
      out += collation;
    }
  }
  return out;
}

std::string string_body(const Token& t) {
  std::string_view s = t.text;
  if (!s.empty() && s.front() == '\'') s.remove_prefix(1);
  if (!s.empty() && s.back() == '\'') s.remove_suffix(1);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    out += s[i];
    if (s[i] == '\'' && i + 1 < s.size() && s[i + 1] == '\'') ++i;
  }
  return out;
}

std::string quote_string(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

}  // namespace rt::sql
