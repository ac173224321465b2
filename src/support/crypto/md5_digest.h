#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace support {

// The MD5 message digest of RFC 1321. One object serves one digest: Init, any number of
// Update calls, then HexDigest.
class Md5Digest {
 public:
  Md5Digest() { Init(); }

  void Init();
  void Update(const unsigned char* bytes, unsigned length);
  // Appends the padding and the bit count and stores the digest.
  void Finalize();
  // 32 lower-case hexadecimal digits; finalizes first when that has not happened yet.
  std::string HexDigest();

  const std::array<unsigned char, 16>& Digest() const { return m_digest; }

 private:
  void TransformBlocks(const unsigned char* blocks, std::size_t count);

  std::array<uint32_t, 4> m_state{};
  std::array<uint32_t, 2> m_count{};  // bits fed so far, low word first
  std::array<unsigned char, 64> m_buffer{};
  std::array<unsigned char, 16> m_digest{};
  bool m_finalized = false;
};

}  // namespace support
