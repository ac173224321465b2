/*
 * Encodes bytes as padded Base64. Each full group of three bytes becomes four alphabet characters,
 * taken six bits at a time. A final one or two bytes become two or three characters plus "="
 * padding.
 */
#include "net/base64.h"

#include <cstdint>

std::string Base64Encode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string encoded;
  // This reserves the exact output size: for example, 4 bytes give (6 / 3) * 4 = 8 characters.
  encoded.reserve((bytes.size() + 2) / 3 * 4);
  size_t position = 0;
  for (; position + 3 <= bytes.size(); position += 3) {
    // The unsigned char cast keeps bytes above 0x7F from sign-extending into the upper bits of the
    // group.
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[position])) << 16 |
                     static_cast<uint32_t>(static_cast<unsigned char>(bytes[position + 1])) << 8 |
                     static_cast<uint32_t>(static_cast<unsigned char>(bytes[position + 2]));
    encoded += kAlphabet[group >> 18 & 0x3F];
    encoded += kAlphabet[group >> 12 & 0x3F];
    encoded += kAlphabet[group >> 6 & 0x3F];
    encoded += kAlphabet[group & 0x3F];
  }
  size_t left = bytes.size() - position;
  if (left > 0) {
    uint32_t group = static_cast<uint32_t>(static_cast<unsigned char>(bytes[position])) << 16;
    if (left == 2) {
      group |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[position + 1])) << 8;
    }
    encoded += kAlphabet[group >> 18 & 0x3F];
    encoded += kAlphabet[group >> 12 & 0x3F];
    encoded += left == 2 ? kAlphabet[group >> 6 & 0x3F] : '=';
    encoded += '=';
  }
  return encoded;
}
