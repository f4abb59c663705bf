// Who runs the program, as the records that name a writer keep it.
#include <pwd.h>
#include <unistd.h>

#include <string>

#include "site/site.h"

namespace site {

const rt::Char<32>& os_user() {
  static const rt::Char<32> user = [] {
    const passwd* pw = getpwuid(geteuid());
    return rt::Char<32>(pw ? std::string(pw->pw_name) : std::to_string(geteuid()));
  }();
  return user;
}

}  // namespace site
