/*
 * Checks UrlDecode: '+' becomes a space and '%' followed by two hex digits of either case becomes
 * that byte. A '%' without two hex digits after it is dropped and the following characters are
 * kept.
 */
#include "support/url_decode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(UrlDecode, DecodesPlusAndPercentEscapes) {
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {"a+b%41%zz%4", "a bAzz4"},
      {"%7e", "~"},
      {"%7E", "~"},
      {"code=100&url=http%3A%2F%2Fhost%2Fa+b", "code=100&url=http://host/a b"},
      {"%E9%80%80%e5%87%ba", "\xe9\x80\x80\xe5\x87\xba"},
      {"%00x", std::string("\0x", 2)},
      {"%", ""},
      {"%%41", "A"},
      {"%4G", "4G"},
      {"100%", "100"},
      {"++", "  "},
      {"", ""},
      {"plain", "plain"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(support::UrlDecode(c.input), c.expected);
  }
}

TEST(UrlDecode, NeverReadsPastTheInput) {
  // The digits that would complete the escape lie just past the view's end.
  const std::string backing = "ab%41";
  // The view "ab%4" ends after one digit, so the escape stays unfinished and only the "4" is kept.
  EXPECT_EQ(support::UrlDecode(std::string_view(backing).substr(0, 4)), "ab4");
  EXPECT_EQ(support::UrlDecode(std::string_view(backing).substr(0, 3)), "ab");
}

}  // namespace
