/*
 * Checks the service exchange codec in both directions. A request becomes "data=" followed by the
 * second half of the nonce, then the nonce and request enciphered as upper-case hex, then the
 * first half of the nonce. A reply becomes "bingo" followed by the enciphered nonce and code. Both
 * forms are compared against the support cipher directly and are also run back through the
 * matching decode functions, with GetParam lookup and the nonce maker tested alongside.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <set>
#include <string>

#include "net/get_param.h"
#include "net/service_codec.h"
#include "net/service_nonce.h"
#include "support/crypto/hex_text.h"

namespace {

// The single key passed to every encode and decode call below, so only the nonce differs between
// exchanges.
constexpr const char* kPackKey = "zqpm!@#%^*90817*&3!tv$)(~*gr";

bool IsUpperHex(const std::string& text) {
  return text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

TEST(ServiceRequest, BodyIsNonceHalvesSwappedAroundUpperCaseHex) {
  const std::string nonce = "0A1B2C3D";
  // The lengths straddle block edges. With the 8-character nonce, "1234567" plus the zero byte
  // fills exactly 16 bytes (32 hex characters), while "12345678" needs 17 bytes and pads to 24 (48
  // hex characters). The empty request needs 9 bytes and pads to 16.
  for (const std::string& request : std::initializer_list<std::string>{
           "", "1234567", "12345678", "ToolKey=VestraClothPack", std::string(300, 'x')}) {
    SCOPED_TRACE(request);
    const std::string field = EncodeServiceRequest(request, kPackKey, nonce);
    ASSERT_TRUE(field.starts_with("data="));
    const std::string framed = field.substr(5);
    // Nonce "0A1B2C3D" splits into "0A1B" and "2C3D": the second half leads the framed field and
    // the first half closes it.
    EXPECT_EQ(framed.substr(0, 4), "2C3D");
    EXPECT_EQ(framed.substr(framed.size() - 4), "0A1B");
    const std::string cipherHex = framed.substr(4, framed.size() - 8);
    EXPECT_TRUE(IsUpperHex(cipherHex));
    EXPECT_EQ(cipherHex.size() % 16, 0u);
    // Nonce, request and the terminating zero, padded to whole blocks of 8 bytes.
    EXPECT_EQ(cipherHex.size(), ((nonce.size() + request.size() + 1 + 7) / 8) * 16);
    // The cipher key is the pack key with the nonce appended, so each nonce gives a different key.
    const support::BlowfishCipher cipher(std::string(kPackKey) + nonce);
    // DecryptText yields the nonce and request with the zero byte and padding gone, which is what
    // a decoder has to reproduce.
    EXPECT_EQ(support::DecryptText(cipher, cipherHex), nonce + request);

    std::string readNonce;
    std::string readRequest;
    ASSERT_TRUE(DecodeServiceRequest(framed, kPackKey, readNonce, readRequest));
    EXPECT_EQ(readNonce, nonce);
    EXPECT_EQ(readRequest, request);
  }
}

TEST(ServiceRequest, ServiceRefusesAFieldUnderAnotherKeyOrTooShort) {
  const std::string framed = EncodeServiceRequest("ToolKey=Vestra", kPackKey, "89ABCDEF").substr(5);
  std::string nonce;
  std::string request;
  // A field enciphered under one key must be refused under another, not decoded into garbage.
  EXPECT_FALSE(DecodeServiceRequest(framed, "another key", nonce, request));
  // Seven characters are fewer than the two four-character nonce halves alone, so there is nothing
  // to decode.
  EXPECT_FALSE(DecodeServiceRequest("1234567", kPackKey, nonce, request));
  EXPECT_TRUE(DecodeServiceRequest(framed, kPackKey, nonce, request));
}

TEST(ServiceReply, ZeroPaddedEncipheredNonceAndCodeDecodesToTheCode) {
  const std::string nonce = "5E5E0F0F";
  const std::string plain = nonce + "code=100";
  const support::BlowfishCipher cipher(std::string(kPackKey) + nonce);
  // The nonce, the text and the zero byte, zero-padded to whole blocks.
  std::string padded = plain + '\0';
  // "5E5E0F0F" plus "code=100" is 16 characters. The zero byte makes 17, which rounds up to 24
  // bytes: three blocks, or 48 hex characters after "bingo".
  padded.resize((padded.size() + 7) / 8 * 8, '\0');
  const std::string reply =
      "bingo" + support::EncryptToHex(cipher, reinterpret_cast<const unsigned char*>(padded.data()),
                                      padded.size());
  EXPECT_EQ(reply, EncodeServiceReply("code=100", kPackKey, nonce));
  // DecodeServiceReply takes the hex without the "bingo" prefix and returns the nonce followed by
  // the code text; an empty input gives an empty result.
  EXPECT_EQ(DecodeServiceReply(reply.substr(5), kPackKey, nonce), plain);
  EXPECT_EQ(DecodeServiceReply("", kPackKey, nonce), "");
}

TEST(GetParam, FindsExactNamesOnly) {
  const std::string text = "code=100&ModuleListCfgFileURL=x&Empty=&Last=a=b c";
  const struct {
    const char* name;
    const char* value;
  } cases[] = {
      {"code", "100"}, {"Code", ""},      {"FileURL", ""}, {"ModuleListCfgFileURL", "x"},
      {"Empty", ""},   {"Last", "a=b c"}, {"Missing", ""}, {"", ""},
  };
  // Names match whole and case-sensitively, so "Code" and the suffix "FileURL" both miss. An empty
  // value and a missing name both give "". The value runs to the next '&', so "a=b c" keeps its
  // '=' and space.
  for (const auto& item : cases) {
    SCOPED_TRACE(item.name);
    EXPECT_EQ(GetParam(text, item.name), item.value);
  }
  // A name with no '=' after it is not a match, while an empty name matches a field that starts
  // with '='.
  EXPECT_EQ(GetParam("code", "code"), "");
  EXPECT_EQ(GetParam("=v", ""), "v");
}

TEST(ServiceNonce, EightUpperCaseHexCharactersNewForEveryExchange) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    // Each call must return exactly kServiceNonceLength upper-case hex characters.
    const std::string nonce = MakeServiceNonce();
    ASSERT_EQ(nonce.size(), kServiceNonceLength);
    ASSERT_TRUE(IsUpperHex(nonce)) << nonce;
    seen.insert(nonce);
  }
  // 200 draws from 2^32 values: a repeat means the source is not random per call.
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
