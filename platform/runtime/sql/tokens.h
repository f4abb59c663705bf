// The SQL tokenizer shared by the dialect translation and the schema script
// runner: it splits a statement into tokens without losing a character, so
// that a rewrite touches only the tokens it means to and the rest of the
// text (spacing, line breaks, quoted values) goes through as written.
#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace rt::sql {

enum class Tok {
  Space,       // blanks, tabs, line breaks
  Comment,     // -- to the end of the line, or /* ... */
  Name,        // identifier or keyword, qualified names whole: t1.city, rs_pump.*
  Number,      // 12, 1.5, .5, 1e3
  String,      // '...' with '' standing for one quote
  QuotedName,  // "..."
  Param,       // ?
  Punct,       // any other single character
};

struct Token {
  Tok kind;
  std::string_view text;  // a view into the tokenized statement
};

std::vector<Token> tokenize(std::string_view sql);

// Two names that are the same but for case, as the engines read unquoted
// names (inline: the schema's texts use it without the SQL layer).
inline bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// A Name token that is `word`, ignoring case (keywords of any spelling).
bool is_word(const Token& t, std::string_view word);
// Tokens that carry meaning (not blanks or comments).
inline bool significant(const Token& t) {
  return t.kind != Tok::Space && t.kind != Tok::Comment;
}

// Whether the significant token at `i` begins a statement: nothing but
// blanks and comments stands between it and the last ";" or the start.
bool statement_start(const std::vector<Token>& toks, size_t i);
// Index of the first significant token after `i`, or toks.size().
size_t next_significant(const std::vector<Token>& toks, size_t i);

// A schema script with "COLLATE <collation>" after every CHAR(n) column type
// of its CREATE TABLE statements (unless the column names a collation
// itself), for backends whose CHAR needs a collation to behave as the
// suite's CHAR does.
std::string with_char_collation(std::string_view script, std::string_view collation);

// The text of a String token without its quotes, '' read as one quote.
std::string string_body(const Token& t);
// `text` as an SQL string literal: in quotes, each quote doubled.
std::string quote_string(std::string_view text);

}  // namespace rt::sql
