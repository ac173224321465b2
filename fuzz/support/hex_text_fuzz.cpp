// Deciphering hex text from files and server replies. The first byte gives the key length,
// the next bytes the key, the rest is the hex text. No input may crash or throw, except an
// empty key, which must be refused with "Incorrect key length".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/crypto/blowfish_cipher.h"
#include "support/crypto/hex_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::size_t keyLength = std::min<std::size_t>(data[0] % 64, size - 1);
  const std::string key(reinterpret_cast<const char*>(data + 1), keyLength);
  const std::string_view hex(reinterpret_cast<const char*>(data + 1 + keyLength),
                             size - 1 - keyLength);
  if (key.empty()) {
    try {
      const support::BlowfishCipher refused(key);
      __builtin_trap();
    } catch (const std::runtime_error& error) {
      if (std::strcmp(error.what(), "Incorrect key length") != 0) {
        __builtin_trap();
      }
    }
    return 0;
  }

  const support::BlowfishCipher cipher(key);
  const std::string plain = support::DecryptText(cipher, hex);
  const std::string reply = support::DecryptReplyText(cipher, hex);
  if (plain.find('\0') != std::string::npos || plain.size() > hex.size() / 2 + 8 ||
      reply.size() > support::kReplyBufferSize) {
    __builtin_trap();
  }

  // A buffer of exactly the capacity, so any write past it is caught.
  const std::size_t capacity = hex.empty() ? 0 : static_cast<unsigned char>(hex[0]) % 40;
  std::vector<unsigned char> buffer(capacity);
  support::DecryptFromHex(cipher, hex, buffer.data(), capacity);

  // Whatever the text, enciphering it and deciphering the result gives it back up to its
  // first zero byte.
  const std::string_view text = hex.substr(0, hex.find('\0'));
  if (support::DecryptText(cipher, support::EncryptText(text, key)) != text) {
    __builtin_trap();
  }
  return 0;
}
