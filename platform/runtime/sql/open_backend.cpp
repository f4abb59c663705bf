// Chooses the backend from the database URL, and masks passwords in URLs
// that are shown or logged.
#include <string_view>

#include "sql/backend.h"

namespace rt::sql {
namespace {

bool starts_with(std::string_view s, std::string_view p) {
  return s.substr(0, p.size()) == p;
}

}  // namespace

std::string mask_url(const std::string& url) {
  std::string out = url;
  size_t scheme = out.find("://");
  if (scheme != std::string::npos) {
    size_t start = scheme + 3;
    size_t end = out.find_first_of("/?#", start);
    if (end == std::string::npos) end = out.size();
    size_t at = out.rfind('@', end);
    if (at != std::string::npos && at >= start) {
      size_t colon = out.find(':', start);
      if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
    }
  }
  // password=... among the parameters
  for (size_t p = out.find("password="); p != std::string::npos; p = out.find("password=", p + 1)) {
    if (p > 0 && out[p - 1] != '?' && out[p - 1] != '&' && out[p - 1] != ' ') continue;
    size_t v = p + 9;
    size_t e = out.find_first_of("& ", v);
    if (e == std::string::npos) e = out.size();
    out.replace(v, e - v, "***");
  }
  return out;
}

std::unique_ptr<Backend> open_backend(const std::string& url, const std::string& database,
                                      bool create, Status& status, std::string& message) {
  if (starts_with(url, "postgresql://") || starts_with(url, "postgres://"))
    return open_postgres(url, database, status, message);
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

}  // namespace rt::sql
