/*
 * Tests LoadFallbackDownloadUrl, which sets g_strFallbackDownloadUrl from an encrypted hex value
 * in an INI file under g_strAppDir, or from a built-in default. The fixture points g_strAppDir at
 * a temporary folder and restores both globals afterwards. Cases cover the default, a file value
 * in lower-case hex, a file without the key, and an empty value.
 */
#include "settings/fallback_url.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "settings/process_values.h"
#include "support/crypto/blowfish_cipher.h"
#include "support/crypto/hex_text.h"
#include "support/temp_folder.h"

namespace settings {
namespace {

using testing_support::TempFolder;
using testing_support::WriteBytes;

class FallbackUrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedAppDir_ = g_strAppDir;
    savedUrl_ = g_strFallbackDownloadUrl;
    g_strAppDir = folder_.path();
  }
  void TearDown() override {
    g_strAppDir = savedAppDir_;
    g_strFallbackDownloadUrl = savedUrl_;
  }

  TempFolder folder_;
  std::string savedAppDir_;
  std::string savedUrl_;
};

// Encrypting the default address with the same key must reproduce the built-in hex, so the two
// constants cannot drift apart. The 80 hex digits stand for 40 bytes.
TEST_F(FallbackUrlTest, BuiltInDefaultIs80HexDigitsOfTheReferenceServerAddress) {
  EXPECT_EQ(kBuiltInFallbackUrlHex.size(), 80u);
  for (const char c : kBuiltInFallbackUrlHex) {
    EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c))) << c;
  }
  LoadFallbackDownloadUrl();
  EXPECT_EQ(g_strFallbackDownloadUrl, kDefaultFallbackDownloadUrl);
  EXPECT_EQ(support::EncryptText(kDefaultFallbackDownloadUrl, kFallbackUrlCipherKey),
            kBuiltInFallbackUrlHex);
}

TEST_F(FallbackUrlTest, FileValueReplacesTheDefaultAndLetterCaseOfHexDoesNotMatter) {
  const std::string address = "http://packs.example.test:8080/fallback/";
  std::string hex = support::EncryptText(address, kFallbackUrlCipherKey);
  for (char& c : hex) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // The file holds the encrypted hex in lower case, and loading must decode it back to the plain
  // address.
  WriteBytes(folder_ / "DLUrl.ini", "[UrlInfo]\r\nXinLangUrl=" + hex + "\r\n");
  LoadFallbackDownloadUrl();
  EXPECT_EQ(g_strFallbackDownloadUrl, address);
  // A second load gives the same result, so loading can be repeated.
  LoadFallbackDownloadUrl();
  EXPECT_EQ(g_strFallbackDownloadUrl, address);
}

TEST_F(FallbackUrlTest, FileWithoutTheKeyUsesTheDefault) {
  WriteBytes(folder_ / "DLUrl.ini", "[UrlInfo]\r\nOther=00\r\n");
  LoadFallbackDownloadUrl();
  EXPECT_EQ(g_strFallbackDownloadUrl, kDefaultFallbackDownloadUrl);
}

// A present but empty value is not treated as a missing key: it replaces the stale address with
// empty text instead of falling back.
TEST_F(FallbackUrlTest, EmptyValueGivesAnEmptyAddress) {
  WriteBytes(folder_ / "DLUrl.ini", "[UrlInfo]\r\nXinLangUrl=\r\n");
  g_strFallbackDownloadUrl = "stale";
  LoadFallbackDownloadUrl();
  EXPECT_EQ(g_strFallbackDownloadUrl, "");
}

}  // namespace
}  // namespace settings
