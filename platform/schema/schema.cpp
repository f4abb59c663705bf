// The built-in texts of the schema and the demo data, and the list of the
// suite's tables read from the schema itself, so that the list and the
// definitions can never disagree.
#include "schema/schema.h"

#include <regex>

#include "sql/tokens.h"

namespace schema {

namespace embedded {
// Generated at build time from dunmaris.sql and demo.sql (embed_sql.cmake).
std::string_view tables_text();
std::string_view demo_text();
}  // namespace embedded

std::string_view tables_sql() {
  return embedded::tables_text();
}
std::string_view demo_sql() {
  return embedded::demo_text();
}

namespace {

// The definitions without their "--" comments, so that a comment naming a
// table is not taken for its definition.
std::string without_comments(std::string_view sql) {
  std::string out;
  bool in_quote = false;
  for (size_t i = 0; i < sql.size(); ++i) {
    char c = sql[i];
    if (c == '\'') in_quote = !in_quote;
    if (!in_quote && c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      while (i < sql.size() && sql[i] != '\n') ++i;
      out += '\n';
      continue;
    }
    out += c;
  }
  return out;
}

// The statements of a script, split at the semicolons outside quotes, each
// without its semicolon.
std::vector<std::string> statements_of(const std::string& script) {
  std::vector<std::string> out(1);
  bool in_quote = false;
  for (char c : script) {
    if (c == '\'') in_quote = !in_quote;
    if (c == ';' && !in_quote)
      out.emplace_back();
    else
      out.back() += c;
  }
  return out;
}

}  // namespace

std::string table_sql(std::string_view table) {
  static const std::regex owner(
      R"(^\s*CREATE\s+(?:TABLE\s+|(?:UNIQUE\s+)?INDEX\s+[A-Za-z_][A-Za-z0-9_]*\s+ON\s+)([A-Za-z_][A-Za-z0-9_]*))",
      std::regex::icase);
  std::string out;
  for (const std::string& st : statements_of(without_comments(tables_sql()))) {
    std::smatch m;
    if (std::regex_search(st, m, owner) && rt::sql::same_name(m[1].str(), table)) {
      size_t first = st.find_first_not_of(" \t\r\n");
      out += st.substr(first) + ";\n";
    }
  }
  return out;
}

const std::vector<std::string>& table_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    std::string text = without_comments(tables_sql());
    static const std::regex create(R"(\bCREATE\s+TABLE\s+([A-Za-z_][A-Za-z0-9_]*))",
                                   std::regex::icase);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), create);
         it != std::sregex_iterator(); ++it)
      out.push_back((*it)[1].str());
    return out;
  }();
  return names;
}

}  // namespace schema
