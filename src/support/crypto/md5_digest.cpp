/*
 * Computes the MD5 digest of a byte stream fed in pieces. Update adds to a 64-bit bit count, keeps
 * fewer than 64 leftover bytes in m_buffer, and passes each complete 64-byte block to
 * TransformBlocks. That block is either the filled buffer or a run of whole blocks taken straight
 * from the caller's data. TransformBlocks folds each block into the four state words. Finalize
 * feeds padding and the bit count back through Update so the data ends on a block boundary, then
 * stores the state as the 16 digest bytes, which HexDigest turns into text. Init must run before
 * the first Update; the constructor calls it.
 */
#include "support/crypto/md5_digest.h"

#include <cstring>

namespace support {
namespace {

// Callers pass shifts from 4 to 23, so neither shift amount reaches 32.
constexpr uint32_t RotateLeft(uint32_t value, int bits) {
  return (value << bits) | (value >> (32 - bits));
}

// Each step's addends that do not depend on the previous step's result (the word, the
// constant and whatever part of the mix the older values give) are summed first, so that only
// the last one or two operations wait for it; that chain sets the speed of the whole digest.
template <int Shift>
inline void StepF(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word,
                  uint32_t constant) {
  // d ^ (b & (c ^ d)) takes each bit from c where b has a 1 and from d where b has a 0, with one
  // operation fewer than the and/or form.
  a = b + RotateLeft(a + word + constant + (d ^ (b & (c ^ d))), Shift);
}

// (b & d) | (c & ~d): the two parts never share a bit, so they may be added, and c & ~d is
// ready before b is.
template <int Shift>
inline void StepG(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word,
                  uint32_t constant) {
  a = b + RotateLeft(a + word + constant + (c & ~d) + (b & d), Shift);
}

template <int Shift>
inline void StepH(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word,
                  uint32_t constant) {
  // Each bit of the mix is the parity of b, c and d; c ^ d is ready before b is.
  a = b + RotateLeft(a + word + constant + ((c ^ d) ^ b), Shift);
}

template <int Shift>
inline void StepI(uint32_t& a, uint32_t b, uint32_t c, uint32_t d, uint32_t word,
                  uint32_t constant) {
  // ~d comes from an older value, so only the or and the xor wait for b.
  a = b + RotateLeft(a + word + constant + (c ^ (b | ~d)), Shift);
}

// The first byte is the lowest, whatever the machine's own order: bytes 01 02 03 04 give
// 0x04030201.
uint32_t LoadLittleEndian(const unsigned char* bytes) {
  return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
         (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

void StoreLittleEndian(uint32_t value, unsigned char* bytes) {
  bytes[0] = static_cast<unsigned char>(value);
  bytes[1] = static_cast<unsigned char>(value >> 8);
  bytes[2] = static_cast<unsigned char>(value >> 16);
  bytes[3] = static_cast<unsigned char>(value >> 24);
}

}  // namespace

// Sets the algorithm's fixed starting words and a zero count, so the same object can digest a new
// message.
void Md5Digest::Init() {
  m_state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  m_count = {0, 0};
  m_finalized = false;
}

void Md5Digest::Update(const unsigned char* bytes, unsigned length) {
  m_finalized = false;
  // Bytes already waiting in m_buffer: the byte count before this call, modulo 64.
  unsigned index = (m_count[0] >> 3) & 0x3F;
  // length << 3 loses the top three bits of length; the high-word step below adds them back.
  const uint32_t addedBits = static_cast<uint32_t>(length) << 3;
  m_count[0] += addedBits;
  // A low word smaller than what was just added has wrapped, which is a carry into the high word.
  if (m_count[0] < addedBits) {
    ++m_count[1];
  }
  m_count[1] += static_cast<uint32_t>(length) >> 29;

  // Example: 61 bytes waiting and 10 new ones: 3 bytes fill the buffer, it is transformed, (10 -
  // 3) / 64 gives no whole blocks, and the other 7 go to the start of the buffer.
  const unsigned partLength = 64 - index;
  unsigned consumed = 0;
  if (length >= partLength) {
    std::memcpy(&m_buffer[index], bytes, partLength);
    TransformBlocks(m_buffer.data(), 1);
    const unsigned wholeBlocks = (length - partLength) / 64;
    TransformBlocks(bytes + partLength, wholeBlocks);
    consumed = partLength + wholeBlocks * 64;
    index = 0;
  }
  // With length 0 nothing is copied or transformed.
  if (length > consumed) {
    std::memcpy(&m_buffer[index], bytes + consumed, length - consumed);
  }
}

void Md5Digest::Finalize() {
  // The count is taken before padding because the padding's own Update calls raise m_count.
  std::array<unsigned char, 8> bitCount{};
  StoreLittleEndian(m_count[0], bitCount.data());
  StoreLittleEndian(m_count[1], bitCount.data() + 4);

  static const std::array<unsigned char, 64> kPadding = {0x80};
  const unsigned index = (m_count[0] >> 3) & 0x3F;
  // Pads the waiting bytes to 56 modulo 64, leaving room for the 8-byte count. With 0 bytes
  // waiting the pad is 56. With 56 waiting it is 64. With 60 waiting it is 60, so 120 bytes give
  // one block plus 56.
  const unsigned padLength = index < 56 ? 56 - index : 120 - index;
  Update(kPadding.data(), padLength);
  // These 8 bytes complete the last block, so every byte has gone through TransformBlocks and the
  // buffer is empty.
  Update(bitCount.data(), static_cast<unsigned>(bitCount.size()));

  for (std::size_t i = 0; i < m_state.size(); ++i) {
    StoreLittleEndian(m_state[i], &m_digest[i * 4]);
  }
  m_finalized = true;
}

// The digest is computed once; later calls only format the stored bytes.
std::string Md5Digest::HexDigest() {
  if (!m_finalized) {
    Finalize();
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(m_digest.size() * 2);
  for (unsigned char byte : m_digest) {
    // High nibble first: the byte 0x3a gives "3a".
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text;
}

void Md5Digest::TransformBlocks(const unsigned char* blocks, std::size_t count) {
  // The state stays in registers from block to block.
  uint32_t a = m_state[0];
  uint32_t b = m_state[1];
  uint32_t c = m_state[2];
  uint32_t d = m_state[3];
  // With count 0 the state is written back unchanged.
  for (const unsigned char* block = blocks; count > 0; --count, block += 64) {
    std::array<uint32_t, 16> x;
    for (std::size_t i = 0; i < x.size(); ++i) {
      x[i] = LoadLittleEndian(block + i * 4);
    }
    // The block's result is added to the state it started from, after all 64 steps.
    const uint32_t oldA = a;
    const uint32_t oldB = b;
    const uint32_t oldC = c;
    const uint32_t oldD = d;

    // Four rounds of 16 steps follow, each round with its own mix, its own shifts and its own
    // order of message words. The roles of a, b, c and d turn by one place each step, so each
    // state word is rewritten every fourth step.
    StepF<7>(a, b, c, d, x[0], 0xd76aa478);
    StepF<12>(d, a, b, c, x[1], 0xe8c7b756);
    StepF<17>(c, d, a, b, x[2], 0x242070db);
    StepF<22>(b, c, d, a, x[3], 0xc1bdceee);
    StepF<7>(a, b, c, d, x[4], 0xf57c0faf);
    StepF<12>(d, a, b, c, x[5], 0x4787c62a);
    StepF<17>(c, d, a, b, x[6], 0xa8304613);
    StepF<22>(b, c, d, a, x[7], 0xfd469501);
    StepF<7>(a, b, c, d, x[8], 0x698098d8);
    StepF<12>(d, a, b, c, x[9], 0x8b44f7af);
    StepF<17>(c, d, a, b, x[10], 0xffff5bb1);
    StepF<22>(b, c, d, a, x[11], 0x895cd7be);
    StepF<7>(a, b, c, d, x[12], 0x6b901122);
    StepF<12>(d, a, b, c, x[13], 0xfd987193);
    StepF<17>(c, d, a, b, x[14], 0xa679438e);
    StepF<22>(b, c, d, a, x[15], 0x49b40821);

    StepG<5>(a, b, c, d, x[1], 0xf61e2562);
    StepG<9>(d, a, b, c, x[6], 0xc040b340);
    StepG<14>(c, d, a, b, x[11], 0x265e5a51);
    StepG<20>(b, c, d, a, x[0], 0xe9b6c7aa);
    StepG<5>(a, b, c, d, x[5], 0xd62f105d);
    StepG<9>(d, a, b, c, x[10], 0x02441453);
    StepG<14>(c, d, a, b, x[15], 0xd8a1e681);
    StepG<20>(b, c, d, a, x[4], 0xe7d3fbc8);
    StepG<5>(a, b, c, d, x[9], 0x21e1cde6);
    StepG<9>(d, a, b, c, x[14], 0xc33707d6);
    StepG<14>(c, d, a, b, x[3], 0xf4d50d87);
    StepG<20>(b, c, d, a, x[8], 0x455a14ed);
    StepG<5>(a, b, c, d, x[13], 0xa9e3e905);
    StepG<9>(d, a, b, c, x[2], 0xfcefa3f8);
    StepG<14>(c, d, a, b, x[7], 0x676f02d9);
    StepG<20>(b, c, d, a, x[12], 0x8d2a4c8a);

    StepH<4>(a, b, c, d, x[5], 0xfffa3942);
    StepH<11>(d, a, b, c, x[8], 0x8771f681);
    StepH<16>(c, d, a, b, x[11], 0x6d9d6122);
    StepH<23>(b, c, d, a, x[14], 0xfde5380c);
    StepH<4>(a, b, c, d, x[1], 0xa4beea44);
    StepH<11>(d, a, b, c, x[4], 0x4bdecfa9);
    StepH<16>(c, d, a, b, x[7], 0xf6bb4b60);
    StepH<23>(b, c, d, a, x[10], 0xbebfbc70);
    StepH<4>(a, b, c, d, x[13], 0x289b7ec6);
    StepH<11>(d, a, b, c, x[0], 0xeaa127fa);
    StepH<16>(c, d, a, b, x[3], 0xd4ef3085);
    StepH<23>(b, c, d, a, x[6], 0x04881d05);
    StepH<4>(a, b, c, d, x[9], 0xd9d4d039);
    StepH<11>(d, a, b, c, x[12], 0xe6db99e5);
    StepH<16>(c, d, a, b, x[15], 0x1fa27cf8);
    StepH<23>(b, c, d, a, x[2], 0xc4ac5665);

    StepI<6>(a, b, c, d, x[0], 0xf4292244);
    StepI<10>(d, a, b, c, x[7], 0x432aff97);
    StepI<15>(c, d, a, b, x[14], 0xab9423a7);
    StepI<21>(b, c, d, a, x[5], 0xfc93a039);
    StepI<6>(a, b, c, d, x[12], 0x655b59c3);
    StepI<10>(d, a, b, c, x[3], 0x8f0ccc92);
    StepI<15>(c, d, a, b, x[10], 0xffeff47d);
    StepI<21>(b, c, d, a, x[1], 0x85845dd1);
    StepI<6>(a, b, c, d, x[8], 0x6fa87e4f);
    StepI<10>(d, a, b, c, x[15], 0xfe2ce6e0);
    StepI<15>(c, d, a, b, x[6], 0xa3014314);
    StepI<21>(b, c, d, a, x[13], 0x4e0811a1);
    StepI<6>(a, b, c, d, x[4], 0xf7537e82);
    StepI<10>(d, a, b, c, x[11], 0xbd3af235);
    StepI<15>(c, d, a, b, x[2], 0x2ad7d2bb);
    StepI<21>(b, c, d, a, x[9], 0xeb86d391);

    a += oldA;
    b += oldB;
    c += oldC;
    d += oldD;
  }
  m_state = {a, b, c, d};
}

}  // namespace support
