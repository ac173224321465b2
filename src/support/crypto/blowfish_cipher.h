#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace support {

// Blowfish with an expanded key, used block by block (ECB). Blocks are 8 bytes read as two
// big-endian 32-bit halves. Misuse (an empty key, a buffer that is not whole blocks) throws
// std::runtime_error with "Incorrect key length" or "Incorrect buffer length".
class BlowfishCipher {
 public:
  static constexpr std::size_t kBlockSize = 8;
  static constexpr std::size_t kMaxKeyLength = 56;
  using Block = std::array<unsigned char, kBlockSize>;

  // Keys longer than 56 bytes use their first 56. The chaining block is only kept: the block
  // operations here never chain.
  BlowfishCipher(const unsigned char* key, std::size_t keyLength,
                 const Block& initialChain = Block{});
  // The key text's bytes, without a terminating zero.
  explicit BlowfishCipher(std::string_view keyText, const Block& initialChain = Block{});

  void EncryptBlock(uint32_t& left, uint32_t& right) const;
  void DecryptBlock(uint32_t& left, uint32_t& right) const;

  // Every 8-byte block of the buffer in place, each on its own.
  void Encrypt(unsigned char* buffer, std::size_t length) const;
  void Decrypt(unsigned char* buffer, std::size_t length) const;

  const Block& InitialChain() const { return m_initialChain; }

 private:
  uint32_t Round(uint32_t half) const;

  std::array<uint32_t, 18> m_p;
  std::array<std::array<uint32_t, 256>, 4> m_s;
  Block m_initialChain;
};

}  // namespace support
