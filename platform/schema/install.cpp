// The schema's steps on the current connection: which of the suite's tables
// exist, creating and dropping them, loading the demo data. Each reports its
// outcome through rt::status and rt::sqlca as the SQL layer's statements do.
#include <string>

#include "schema/schema.h"
#include "sql/backend.h"
#include "sql/sql.h"

namespace schema {

namespace {

rt::Status outcome(rt::Status rc) {
  rt::status = rc;
  rt::sqlca.sqlcode = rc;
  rt::sqlca.sqlerrm = rc < 0 ? rt::backend().last_message() : std::string();
  return rc;
}

// DROP statements for the suite's tables that exist, newest first (the
// reverse of the order of creation). The names are the schema's own, never
// outside input.
std::string drop_script() {
  std::string script;
  const std::vector<std::string>& names = table_names();
  for (auto it = names.rbegin(); it != names.rend(); ++it)
    if (rt::backend().table_exists(*it)) script += "DROP TABLE " + *it + ";\n";
  return script;
}

}  // namespace

std::vector<std::string> existing_tables() {
  std::vector<std::string> out;
  for (const std::string& t : table_names())
    if (rt::backend().table_exists(t)) out.push_back(t);
  return out;
}

std::vector<std::string> missing_tables() {
  std::vector<std::string> out;
  for (const std::string& t : table_names())
    if (!rt::backend().table_exists(t)) out.push_back(t);
  return out;
}

rt::Status create_missing_tables() {
  std::string script;
  for (const std::string& t : missing_tables()) script += table_sql(t);
  if (script.empty()) return outcome(0);
  return outcome(rt::backend().exec_script(script));
}

rt::Status create_tables(CreateOptions opt) {
  std::string script = opt.replace ? drop_script() : std::string();
  script += tables_sql();
  if (opt.demo) {
    script += "\n";
    script += demo_sql();
  }
  return outcome(rt::backend().exec_script(script));
}

rt::Status drop_tables() {
  std::string script = drop_script();
  if (script.empty()) return outcome(0);
  return outcome(rt::backend().exec_script(script));
}

rt::Status load_demo() {
  return outcome(rt::backend().exec_script(std::string(demo_sql())));
}

}  // namespace schema
