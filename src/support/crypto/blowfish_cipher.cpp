/*
 * Implements the Blowfish block cipher over 8-byte blocks. The constructor copies the published
 * initial tables and mixes the key cyclically into the 18 subkeys. It then repeatedly enciphers a
 * running block that starts at zero and writes each output over the next pair of subkeys and S-box
 * entries, so every step uses the tables the earlier steps changed. EncryptBlock and DecryptBlock
 * run 16 rounds with the subkeys in opposite orders, and Encrypt and Decrypt apply them to each
 * block of a length-checked buffer in big-endian order.
 */
#include "support/crypto/blowfish_cipher.h"

#include <stdexcept>

#include "support/crypto/blowfish_tables.h"

namespace support {
namespace {

uint32_t LoadBigEndian(const unsigned char* bytes) {
  return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
         (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

void StoreBigEndian(uint32_t value, unsigned char* bytes) {
  bytes[0] = static_cast<unsigned char>(value >> 24);
  bytes[1] = static_cast<unsigned char>(value >> 16);
  bytes[2] = static_cast<unsigned char>(value >> 8);
  bytes[3] = static_cast<unsigned char>(value);
}

void CheckBufferLength(std::size_t length) {
  // A zero or partial-block length throws before any byte of the buffer is changed.
  if (length == 0 || length % BlowfishCipher::kBlockSize != 0) {
    throw std::runtime_error("Incorrect buffer length");
  }
}

}  // namespace

BlowfishCipher::BlowfishCipher(const unsigned char* key, std::size_t keyLength,
                               const Block& initialChain)
    : m_p(kBlowfishInitialP), m_s(kBlowfishInitialS), m_initialChain(initialChain) {
  if (keyLength == 0 || key == nullptr) {
    throw std::runtime_error("Incorrect key length");
  }
  if (keyLength > kMaxKeyLength) {
    keyLength = kMaxKeyLength;
  }
  std::size_t keyIndex = 0;
  for (uint32_t& word : m_p) {
    uint32_t keyWord = 0;
    for (int byte = 0; byte < 4; ++byte) {
      // The index carries on across words, so the key repeats as one byte stream; e.g. a 3-byte
      // key abc gives the words abca, bcab, cabc and so on.
      keyWord = (keyWord << 8) | key[keyIndex];
      keyIndex = (keyIndex + 1) % keyLength;
    }
    word ^= keyWord;
  }
  // left and right carry over from each encryption to the next, so each written pair depends on
  // all the pairs before it.
  uint32_t left = 0;
  uint32_t right = 0;
  for (std::size_t i = 0; i < m_p.size(); i += 2) {
    EncryptBlock(left, right);
    m_p[i] = left;
    m_p[i + 1] = right;
  }
  for (auto& box : m_s) {
    for (std::size_t i = 0; i < box.size(); i += 2) {
      EncryptBlock(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

BlowfishCipher::BlowfishCipher(std::string_view keyText, const Block& initialChain)
    : BlowfishCipher(reinterpret_cast<const unsigned char*>(keyText.data()), keyText.size(),
                     initialChain) {}

// Chooses one entry from each S-box by the half's four bytes, most significant byte into box 0;
// the additions wrap modulo 2^32.
inline uint32_t BlowfishCipher::Round(uint32_t half) const {
  return ((m_s[0][half >> 24] + m_s[1][(half >> 16) & 0xFF]) ^ m_s[2][(half >> 8) & 0xFF]) +
         m_s[3][half & 0xFF];
}

void BlowfishCipher::EncryptBlock(uint32_t& left, uint32_t& right) const {
  uint32_t l = left;
  uint32_t r = right;
  // Two rounds per step so the halves never have to be swapped.
  for (std::size_t i = 0; i < 16; i += 2) {
    l ^= m_p[i];
    r ^= Round(l);
    r ^= m_p[i + 1];
    l ^= Round(r);
  }
  // The output swaps the halves and applies the last two subkeys, P17 to the left and P16 to the
  // right.
  left = r ^ m_p[17];
  right = l ^ m_p[16];
}

void BlowfishCipher::DecryptBlock(uint32_t& left, uint32_t& right) const {
  uint32_t l = left;
  uint32_t r = right;
  // Walks the subkeys from 17 down to 2 in pairs and finishes with P0 and P1, undoing the
  // encryption's steps in reverse.
  for (std::size_t i = 17; i > 1; i -= 2) {
    l ^= m_p[i];
    r ^= Round(l);
    r ^= m_p[i - 1];
    l ^= Round(r);
  }
  left = r ^ m_p[0];
  right = l ^ m_p[1];
}

void BlowfishCipher::Encrypt(unsigned char* buffer, std::size_t length) const {
  CheckBufferLength(length);
  for (std::size_t offset = 0; offset < length; offset += kBlockSize) {
    uint32_t left = LoadBigEndian(buffer + offset);
    uint32_t right = LoadBigEndian(buffer + offset + 4);
    EncryptBlock(left, right);
    StoreBigEndian(left, buffer + offset);
    StoreBigEndian(right, buffer + offset + 4);
  }
}

void BlowfishCipher::Decrypt(unsigned char* buffer, std::size_t length) const {
  CheckBufferLength(length);
  for (std::size_t offset = 0; offset < length; offset += kBlockSize) {
    uint32_t left = LoadBigEndian(buffer + offset);
    uint32_t right = LoadBigEndian(buffer + offset + 4);
    DecryptBlock(left, right);
    StoreBigEndian(left, buffer + offset);
    StoreBigEndian(right, buffer + offset + 4);
  }
}

}  // namespace support
