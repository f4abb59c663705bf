// An environment variable set (or unset, for a null value) for the life of
// the object and put back as it was at its end, for tests of code that reads
// it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace testenv {

class Setting {
 public:
  Setting(const char* name, const char* value) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  }
  ~Setting() {
    if (old_)
      ::setenv(name_.c_str(), old_->c_str(), 1);
    else
      ::unsetenv(name_.c_str());
  }
  Setting(const Setting&) = delete;
  Setting& operator=(const Setting&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace testenv
