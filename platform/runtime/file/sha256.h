// The SHA-256 digest of a stream of bytes, fed in pieces as they pass (a
// file while it is written or read), so that no file is read a second time
// for its digest.
//
//   rt::Sha256 h;
//   h.update(line);  ...                 // any number of pieces, any sizes
//   std::string hex = h.hex();           // 64 lower-case hex digits, as sha256sum prints
//
// hex() ends the stream: a digest taken, the object starts a new stream.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace rt {

class Sha256 {
 public:
  // Through the processor's SHA instructions where it has them; false for
  // the portable rounds alone (for tests).
  explicit Sha256(bool processor_instructions = true);
  bool uses_processor_instructions() const;

  void update(std::string_view bytes);
  // The digest of every byte given since the start, as 64 lower-case hex
  // digits; the object then begins a new stream.
  std::string hex();
  void reset();

 private:
  void block(const unsigned char* p);
  void blocks(const unsigned char* p, size_t count);

  std::array<std::uint32_t, 8> h_;
  std::array<unsigned char, 64> pending_;  // the bytes of a block not yet full
  size_t pending_size_ = 0;
  std::uint64_t length_ = 0;  // bytes given so far
  bool with_sha_ = false;
};

// The digest of a file's bytes, read in blocks; false with the system's
// reason in `why` when it cannot be read. `size` gets the file's length.
[[nodiscard]] bool sha256_of_file(const std::string& path, std::string& hex, long long& size,
                                  std::string& why);

}  // namespace rt
