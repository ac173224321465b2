#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "support/crypto/blowfish_cipher.h"

// Blowfish over short texts written as upper-case hex: the text plus its terminating zero,
// zero-padded to whole blocks, enciphered block by block.
namespace support {

// The size of the area a version service reply is deciphered into.
inline constexpr std::size_t kReplyBufferSize = 102400;

// Upper-case hex of the enciphered data, zero-padded to whole blocks; empty for no data.
std::string EncryptToHex(const BlowfishCipher& cipher, const unsigned char* data,
                         std::size_t length);

// Reads the whole hex pairs of the text (at most capacity of them; a pair that is not hex
// leaves its byte as it was) into the buffer and deciphers them, rounded up to whole blocks.
// Bytes past the pairs take part in the last block as they are. Nothing is deciphered when the
// text holds no whole pair, and never beyond the capacity's last whole block.
void DecryptFromHex(const BlowfishCipher& cipher, std::string_view hex, unsigned char* buffer,
                    std::size_t capacity);

// The hex form of the plain text with its terminating zero, under a cipher keyed by the key
// text's bytes.
std::string EncryptText(std::string_view plain, std::string_view key);

// The inverse of EncryptText: the deciphered bytes up to the first zero byte; empty for an
// empty hex text.
std::string DecryptText(const BlowfishCipher& cipher, std::string_view hex);

// DecryptText for version service replies: deciphered into a zero-filled area of
// kReplyBufferSize bytes, so the result is cut at that length.
std::string DecryptReplyText(const BlowfishCipher& cipher, std::string_view hex);

}  // namespace support
