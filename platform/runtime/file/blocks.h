// A file read a block at a time, whatever its size, for whatever passes
// over its bytes once (a digest, a copy).
//
//   std::string why;
//   if (!rt::read_blocks(path, [&](std::string_view b) { digest.update(b); }, why)) ...;
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace rt {

// Gives each block of the file at `path` to `take`, in order; false, with the
// system's reason in `why`, when the file cannot be opened or read to its end.
[[nodiscard]] bool read_blocks(const std::string& path,
                               const std::function<void(std::string_view)>& take, std::string& why);
// The same for a reader that may stop early: false from `take` ends the
// reading (and is no failure: the result is true).
[[nodiscard]] bool read_blocks_until(const std::string& path,
                                     const std::function<bool(std::string_view)>& take,
                                     std::string& why);

}  // namespace rt
