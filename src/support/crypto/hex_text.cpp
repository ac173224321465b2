#include "support/crypto/hex_text.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/text/hex_digit.h"

namespace support {
namespace {

constexpr std::size_t kBlock = BlowfishCipher::kBlockSize;

std::size_t RoundUpToBlock(std::size_t length) { return (length + kBlock - 1) / kBlock * kBlock; }

// Deciphers into a zero-filled area of the given size and returns it up to the first zero byte.
// The area is wiped before it is released, since it held the plain text.
std::string DecryptIntoArea(const BlowfishCipher& cipher, std::string_view hex,
                            std::size_t areaSize) {
  std::vector<unsigned char> area(areaSize, 0);
  DecryptFromHex(cipher, hex, area.data(), area.size());
  const auto end = std::find(area.begin(), area.end(), 0);
  std::string plain(area.begin(), end);
  volatile unsigned char* wipe = area.data();
  for (std::size_t i = 0; i < area.size(); ++i) {
    wipe[i] = 0;
  }
  return plain;
}

}  // namespace

std::string EncryptToHex(const BlowfishCipher& cipher, const unsigned char* data,
                         std::size_t length) {
  if (length == 0) {
    return {};
  }
  std::vector<unsigned char> buffer(RoundUpToBlock(length), 0);
  std::memcpy(buffer.data(), data, length);
  cipher.Encrypt(buffer.data(), buffer.size());
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  hex.reserve(buffer.size() * 2);
  for (unsigned char byte : buffer) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0x0F];
  }
  return hex;
}

void DecryptFromHex(const BlowfishCipher& cipher, std::string_view hex, unsigned char* buffer,
                    std::size_t capacity) {
  const std::size_t pairs = std::min(hex.size() / 2, capacity);
  for (std::size_t i = 0; i < pairs; ++i) {
    const int high = text::HexDigitValue(hex[2 * i]);
    const int low = text::HexDigitValue(hex[2 * i + 1]);
    if (high >= 0 && low >= 0) {
      buffer[i] = static_cast<unsigned char>(high * 16 + low);
    }
  }
  // A lone digit would otherwise ask the cipher for an empty buffer, and a capacity that is
  // not whole blocks must not let the last block run past the buffer.
  const std::size_t length = std::min(RoundUpToBlock(pairs), capacity / kBlock * kBlock);
  if (length > 0) {
    cipher.Decrypt(buffer, length);
  }
}

std::string EncryptText(std::string_view plain, std::string_view key) {
  const BlowfishCipher cipher(key);
  std::vector<unsigned char> text(plain.begin(), plain.end());
  text.push_back(0);
  return EncryptToHex(cipher, text.data(), text.size());
}

std::string DecryptText(const BlowfishCipher& cipher, std::string_view hex) {
  if (hex.empty()) {
    return {};
  }
  return DecryptIntoArea(cipher, hex, hex.size() + 10);
}

std::string DecryptReplyText(const BlowfishCipher& cipher, std::string_view hex) {
  return DecryptIntoArea(cipher, hex, kReplyBufferSize);
}

}  // namespace support
