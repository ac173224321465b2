/*
 * Checks the hex text helpers built on BlowfishCipher. EncryptText turns a text and its
 * terminating zero into zero-padded 8-byte blocks and writes the enciphered bytes as upper-case
 * hex. DecryptText and DecryptReplyText read that hex back with a cipher and stop at the first
 * zero byte; DecryptReplyText also cuts the result to kReplyBufferSize. DecryptFromHex writes the
 * deciphered bytes into a caller's buffer and never writes past the capacity it is given.
 */
#include "support/crypto/hex_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

namespace {

using support::BlowfishCipher;

const std::string kKey = "!tRw$8{}';/,27-qe)(*5^<?kz~mN][&";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

TEST(HexText, EncryptTextCoversTheTextAndItsTerminatingZero) {
  const struct {
    std::size_t plainLength;
    std::size_t hexLength;
  } cases[] = {{0, 16}, {1, 16}, {7, 16}, {8, 32}, {15, 32}, {16, 48}, {100, 208}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.plainLength);
    const std::string hex = support::EncryptText(std::string(c.plainLength, 'x'), kKey);
    EXPECT_EQ(hex.size(), c.hexLength);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << hex;
  }
}

TEST(HexText, EncryptTextEnciphersZeroPaddedBlocksUnderTheKeyBytes) {
  // An all-zero key and an all-zero block: the first published test vector.
  const std::string zeroKey(8, '\0');
  EXPECT_EQ(support::EncryptText("", zeroKey), "4EF997456198DD78");
  const BlowfishCipher cipher(zeroKey);
  const unsigned char oneZero[1] = {0};
  EXPECT_EQ(support::EncryptToHex(cipher, oneZero, 1), "4EF997456198DD78");
  EXPECT_EQ(support::EncryptToHex(cipher, oneZero, 0), "");
}

TEST(HexText, DecryptTextReversesEncryptText) {
  const std::string texts[] = {
      "",
      "a",
      "1234567",
      "12345678",
      "code=100&ModuleListCfgFileMD5=d41d8cd98f00b204e9800998ecf8427e",
      "\xe9\x80\x80\xe5\x87\xba",  // 退出 in UTF-8
      "\xcd\xcb\xb3\xf6",          // 退出 in code page 936
      std::string(5000, 'q'),
  };
  const BlowfishCipher cipher(kKey);
  for (const auto& text : texts) {
    SCOPED_TRACE(text.substr(0, 40));
    const std::string hex = support::EncryptText(text, kKey);
    EXPECT_EQ(support::DecryptText(cipher, hex), text);
    // Lower-case hex must decipher to the same text as the upper-case output of EncryptText.
    EXPECT_EQ(support::DecryptText(cipher, Lower(hex)), text);
    EXPECT_EQ(support::DecryptReplyText(cipher, hex), text);
  }
}

TEST(HexText, AnEmptyHexTextGivesTheEmptyText) {
  const BlowfishCipher cipher(kKey);
  EXPECT_EQ(support::DecryptText(cipher, ""), "");
  EXPECT_EQ(support::DecryptReplyText(cipher, ""), "");
}

TEST(HexText, ADifferentKeyGivesNoError) {
  const std::string hex = support::EncryptText("secret value", kKey);
  const BlowfishCipher wrong(std::string("another key"));
  // A wrong key still returns some text rather than failing; it only differs from the text that
  // was enciphered.
  EXPECT_NE(support::DecryptText(wrong, hex), "secret value");
}

TEST(HexText, HexWithoutAWholePairDeciphersNothing) {
  const BlowfishCipher cipher(kKey);
  // A single hex digit forms no whole byte, so nothing is deciphered and the result is empty.
  EXPECT_EQ(support::DecryptText(cipher, "A"), "");
  EXPECT_EQ(support::DecryptReplyText(cipher, "7"), "");
}

TEST(HexText, AnOddLastDigitIsIgnored) {
  const BlowfishCipher cipher(kKey);
  const std::string hex = support::EncryptText("odd", kKey);
  // A last digit with no partner is ignored, so the blocks before it still decipher to "odd".
  EXPECT_EQ(support::DecryptText(cipher, hex + "F"), "odd");
}

TEST(HexText, DecryptFromHexKeepsBytesOfPairsThatAreNotHex) {
  const std::string zeroKey(8, '\0');
  const BlowfishCipher cipher(zeroKey);
  // Enciphered zeros with the third pair spoiled: that byte keeps what the buffer held.
  std::string hex = "4EF997456198DD78";
  // Index 4 begins the third pair, so output byte 2 is left as the buffer held it.
  hex[4] = 'G';
  std::array<unsigned char, 8> buffer{};
  // Pre-loading the byte that the spoiled pair stood for rebuilds the whole enciphered block, so
  // it deciphers to eight zero bytes exactly as the intact hex would.
  buffer[2] = 0x97;
  support::DecryptFromHex(cipher, hex, buffer.data(), buffer.size());
  EXPECT_EQ(buffer, (std::array<unsigned char, 8>{}));
}

TEST(HexText, DecryptFromHexStopsAtTheCapacity) {
  const BlowfishCipher cipher(kKey);
  const std::string hex = support::EncryptText(std::string(40, 'z'), kKey);
  // Guard bytes past the capacity must stay untouched, even for a capacity between blocks.
  for (std::size_t capacity : {8u, 16u, 20u}) {
    SCOPED_TRACE(capacity);
    // Eight guard bytes of 0xEE follow the capacity; any write past the capacity would change one
    // of them.
    std::vector<unsigned char> buffer(capacity + 8, 0xEE);
    support::DecryptFromHex(cipher, hex, buffer.data(), capacity);
    EXPECT_TRUE(std::all_of(buffer.begin() + capacity, buffer.end(),
                            [](unsigned char b) { return b == 0xEE; }));
    // Only whole blocks are compared: a capacity of 20 gives 16 bytes of 'z', and bytes 16 to 19
    // are not checked.
    const std::size_t whole = capacity / 8 * 8;
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + whole), std::string(whole, 'z'));
  }
}

TEST(HexText, ReplyTextIsCutAtTheReplyArea) {
  const BlowfishCipher cipher(kKey);
  const std::string longText(support::kReplyBufferSize + 100, 'r');
  const std::string hex = support::EncryptText(longText, kKey);
  EXPECT_EQ(support::DecryptReplyText(cipher, hex), std::string(support::kReplyBufferSize, 'r'));
  // DecryptText applies no such cut and returns the full text.
  EXPECT_EQ(support::DecryptText(cipher, hex), longText);
}

TEST(HexText, DecipheredTextEndsAtTheFirstZeroByte) {
  const BlowfishCipher cipher(kKey);
  const std::string withZero("ab\0cd", 5);
  const std::string hex = support::EncryptText(withZero, kKey);
  // The zero at index 2 ends the deciphered text, so "cd" is dropped even though it was
  // enciphered.
  EXPECT_EQ(support::DecryptText(cipher, hex), "ab");
}

}  // namespace
