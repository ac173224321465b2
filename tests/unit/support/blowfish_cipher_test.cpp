/*
 * Checks BlowfishCipher against published test vectors and against its own rules for keys and
 * buffers. A cipher is built from key bytes and a length, or from a string. Encrypt and Decrypt
 * then work in place on buffers of whole 8-byte blocks, while EncryptBlock and DecryptBlock work
 * on one block held as two 32-bit halves. Cases cover the key schedule at every key length, the
 * 56-byte key cap, independent blocks, and the errors thrown for an empty key or a partial block.
 */
#include "support/crypto/blowfish_cipher.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using support::BlowfishCipher;

// Turns each pair of hex digits into one byte. An odd trailing digit is dropped, and a pair that
// does not start with a hex digit makes stoi throw.
std::vector<unsigned char> FromHex(const std::string& hex) {
  std::vector<unsigned char> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

// One vector: the key, plaintext block and expected ciphertext, each as hex text.
struct EcbVector {
  const char* key;
  const char* plain;
  const char* cipher;
};

// The published Blowfish ECB test vectors for variable keys.
const EcbVector kVariableKeyVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
    {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
    {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
    {"07A1133E4A0B2686", "0248D43806F67172", "1730E5778BEA1DA4"},
    {"3849674C2602319E", "51454B582DDF440A", "A25E7856CF2651EB"},
    {"04B915BA43FEB5B6", "42FD443059577FA2", "353882B109CE8F1A"},
    {"0113B970FD34F2CE", "059B5E0851CF143A", "48F4D0884C379918"},
    {"0170F175468FB5E6", "0756D8E0774761D2", "432193B78951FC98"},
    {"43297FAD38E373FE", "762514B829BF486A", "13F04154D69D1AE5"},
    {"07A7137045DA2A16", "3BDD119049372802", "2EEDDA93FFD39C79"},
    {"04689104C2FD3B2F", "26955F6835AF609A", "D887E0393C2DA6E3"},
    {"37D06BB516CB7546", "164D5E404F275232", "5F99D04F5B163969"},
    {"1F08260D1AC2465E", "6B056E18759F5CCA", "4A057A3B24D3977B"},
    {"584023641ABA6176", "004BD6EF09176062", "452031C1E4FADA8E"},
    {"025816164629B007", "480D39006EE762F2", "7555AE39F59B87BD"},
    {"49793EBC79B3258F", "437540C8698F3CFA", "53C55F9CB49FC019"},
    {"4FB05E1515AB73A7", "072D43A077075292", "7A8E7BFA937E89A3"},
    {"49E95D6D4CA229BF", "02FE55778117F12A", "CF9C5D7A4986ADB5"},
    {"018310DC409B26D6", "1D9D5C5018F728C2", "D1ABB290658BC778"},
    {"1C587F1C13924FEF", "305532286D6F295A", "55CB3774D13EF201"},
    {"0101010101010101", "0123456789ABCDEF", "FA34EC4847B268B2"},
    {"1F1F1F1F0E0E0E0E", "0123456789ABCDEF", "A790795108EA3CAE"},
    {"E0FEE0FEF1FEF1FE", "0123456789ABCDEF", "C39E072D9FAC631D"},
    {"0000000000000000", "FFFFFFFFFFFFFFFF", "014933E0CDAFF6E4"},
    {"FFFFFFFFFFFFFFFF", "0000000000000000", "F21E9A77B71C49BC"},
    {"0123456789ABCDEF", "0000000000000000", "245946885754369A"},
    {"FEDCBA9876543210", "FFFFFFFFFFFFFFFF", "6B5C5A9C5D9E0A5A"},
};

// Each block is enciphered in place and must match, then deciphered back to the plaintext, so one
// buffer checks both directions.
TEST(BlowfishCipher, MatchesThePublishedVariableKeyVectors) {
  for (const auto& vector : kVariableKeyVectors) {
    SCOPED_TRACE(std::string(vector.key) + " " + vector.plain);
    const auto key = FromHex(vector.key);
    const BlowfishCipher cipher(key.data(), key.size());
    auto block = FromHex(vector.plain);
    cipher.Encrypt(block.data(), block.size());
    EXPECT_EQ(block, FromHex(vector.cipher));
    cipher.Decrypt(block.data(), block.size());
    EXPECT_EQ(block, FromHex(vector.plain));
  }
}

// The published set-key vectors: one key cut to every length from 1 to 24 bytes, so the key
// bytes wrap around the P-array at every possible offset.
TEST(BlowfishCipher, MatchesThePublishedKeyLengthVectors) {
  // 24 key bytes. The loop builds a cipher from the first 1, 2, ... 24 of them, and
  // expected[length - 1] holds the result for each length, so length 1 uses expected[0].
  const auto fullKey = FromHex("F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677");
  const char* const expected[] = {
      "F9AD597C49DB005E", "E91D21C1D961A6D6", "E9C2B70A1BC65CF3", "BE1E639408640F05",
      "B39E44481BDB1E6E", "9457AA83B1928C0D", "8BB77032F960629D", "E87A244E2CC85E82",
      "15750E7A4F4EC577", "122BA70B3AB64AE0", "3A833C9AFFC537F6", "9409DA87A90F6BF2",
      "884F80625060B8B4", "1F85031C19E11968", "79D9373A714CA34F", "93142887EE3BE15C",
      "03429E838CE2D14B", "A4299E27469FF67B", "AFD5AED1C1BC96A8", "10851C0E3858DA9F",
      "E6F51ED79B9DB21F", "64A6E14AFD36B46F", "80C7D7D45A5479AD", "05044B62FA52D080",
  };
  for (std::size_t length = 1; length <= fullKey.size(); ++length) {
    SCOPED_TRACE(length);
    const BlowfishCipher cipher(fullKey.data(), length);
    auto block = FromHex("FEDCBA9876543210");
    cipher.Encrypt(block.data(), block.size());
    EXPECT_EQ(block, FromHex(expected[length - 1]));
  }
}

// The expected halves are the first published ciphertext split in two, so the first 4 block bytes
// form the left word in big-endian order.
TEST(BlowfishCipher, BlockHalvesAreBigEndianWords) {
  const std::array<unsigned char, 8> zeroKey{};
  const BlowfishCipher cipher(zeroKey.data(), zeroKey.size());
  uint32_t left = 0;
  uint32_t right = 0;
  cipher.EncryptBlock(left, right);
  EXPECT_EQ(left, 0x4EF99745u);
  EXPECT_EQ(right, 0x6198DD78u);
  cipher.DecryptBlock(left, right);
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(right, 0u);
}

TEST(BlowfishCipher, KeysLongerThan56BytesUseTheirFirst56) {
  // i * 37 + 11 wraps modulo 256; for example, i = 7 gives 270, stored as 14.
  std::vector<unsigned char> key(72);
  for (std::size_t i = 0; i < key.size(); ++i) {
    key[i] = static_cast<unsigned char>(i * 37 + 11);
  }
  auto encipher = [](const BlowfishCipher& cipher) {
    auto block = FromHex("0123456789ABCDEF");
    cipher.Encrypt(block.data(), block.size());
    return block;
  };
  // Keys of 56, 57 and 72 bytes must encipher alike, so bytes past the 56th are ignored.
  const auto first56 = encipher(BlowfishCipher(key.data(), 56));
  EXPECT_EQ(encipher(BlowfishCipher(key.data(), 57)), first56);
  EXPECT_EQ(encipher(BlowfishCipher(key.data(), 72)), first56);
  // Every byte up to the 56th still counts.
  EXPECT_NE(encipher(BlowfishCipher(key.data(), 55)), first56);
}

TEST(BlowfishCipher, KeyTextConstructorUsesTheTextBytes) {
  const std::string key = "k7vqe05m";
  auto block = FromHex("0011223344556677");
  auto same = block;
  // The string constructor must key with the text's bytes, giving the same result as passing those
  // bytes with their length.
  BlowfishCipher(key).Encrypt(block.data(), block.size());
  BlowfishCipher(reinterpret_cast<const unsigned char*>(key.data()), key.size())
      .Encrypt(same.data(), same.size());
  EXPECT_EQ(block, same);
  // Confirms that Encrypt changed the block at all.
  EXPECT_NE(block, FromHex("0011223344556677"));
}

// Two equal plaintext blocks must give equal ciphertext, so no state carries from one block to the
// next.
TEST(BlowfishCipher, BlocksAreEncipheredIndependently) {
  const BlowfishCipher cipher(std::string("independent"));
  auto twoBlocks = FromHex("0123456789ABCDEF0123456789ABCDEF");
  cipher.Encrypt(twoBlocks.data(), twoBlocks.size());
  EXPECT_TRUE(std::equal(twoBlocks.begin(), twoBlocks.begin() + 8, twoBlocks.begin() + 8));
}

// A zero length must throw with this exact message; the one-byte array only supplies a valid
// pointer. An empty string key throws the same error type.
TEST(BlowfishCipher, AnEmptyKeyIsRefused) {
  const unsigned char key[1] = {0};
  try {
    BlowfishCipher cipher(key, 0);
    FAIL() << "an empty key was accepted";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Incorrect key length");
  }
  EXPECT_THROW(BlowfishCipher(std::string()), std::runtime_error);
}

// Every length that is not a positive multiple of 8, including 0, must throw in both directions.
// The 24-byte buffer covers the longest case, 23, and its copy shows that nothing was written.
TEST(BlowfishCipher, BuffersThatAreNotWholeBlocksAreRefused) {
  const BlowfishCipher cipher(std::string("key"));
  std::vector<unsigned char> buffer(24, 0x5A);
  const auto original = buffer;
  for (std::size_t length : {0u, 1u, 7u, 9u, 12u, 23u}) {
    SCOPED_TRACE(length);
    for (bool decipher : {false, true}) {
      try {
        if (decipher) {
          cipher.Decrypt(buffer.data(), length);
        } else {
          cipher.Encrypt(buffer.data(), length);
        }
        ADD_FAILURE() << "length accepted";
      } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Incorrect buffer length");
      }
      // The check comes before any block is touched.
      EXPECT_EQ(buffer, original);
    }
  }
}

}  // namespace
