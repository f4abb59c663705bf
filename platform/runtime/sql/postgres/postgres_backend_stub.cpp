// Stands in for the PostgreSQL backend in builds without it: a connection
// attempt ends with a clear status instead of a link error, so the programs
// and dbinit need no build switch of their own.
#include "sql/backend.h"

namespace rt::sql {

std::unique_ptr<Backend> open_postgres(const std::string& /*url*/, const std::string& /*database*/,
                                       Status& status, std::string& message) {
  status = err::kConnect;
  message = "PostgreSQL backend not built";
  return nullptr;
}

bool set_postgres_client_library(const std::string& /*file*/) {
  return false;
}

}  // namespace rt::sql
