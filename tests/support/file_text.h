// What a file holds, read whole, for tests that check what a program or a
// routine wrote; "" when it cannot be read.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace testfiles {

inline std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace testfiles
