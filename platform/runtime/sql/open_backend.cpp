// Chooses the backend from the database URL. A failure's message, whichever
// backend gives it, is scrubbed of the passwords the URL holds.
#include <string_view>

#include "sql/backend.h"
#include "sql/conninfo.h"

namespace rt::sql {
namespace {

bool starts_with(std::string_view s, std::string_view p) {
  return s.substr(0, p.size()) == p;
}

std::unique_ptr<Backend> open_named(const std::string& url, const std::string& database,
                                    bool create, Status& status, std::string& message) {
  if (is_postgres_conninfo(url)) return open_postgres(url, database, status, message);
  std::string path = url;
  if (starts_with(url, "sqlite://"))
    path = url.substr(9);
  else if (starts_with(url, "sqlite:"))
    path = url.substr(7);
  else if (url.find("://") != std::string::npos) {
    status = err::kConnect;
    message = "unsupported database URL: " + mask_url(url);
    return nullptr;
  }
  return open_sqlite(path, create, status, message);
}

}  // namespace

std::unique_ptr<Backend> open_backend(const std::string& url, const std::string& database,
                                      bool create, Status& status, std::string& message) {
  std::unique_ptr<Backend> b = open_named(url, database, create, status, message);
  if (!b) message = scrub(std::move(message), secrets_in(url));
  return b;
}

}  // namespace rt::sql
