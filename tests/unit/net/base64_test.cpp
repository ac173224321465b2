/*
 * Checks Base64Encode on fixed vectors: one leftover input byte gives two = signs, and two
 * leftover bytes give one.
 */
#include "net/base64.h"

#include <gtest/gtest.h>

namespace {

TEST(Base64Encode, MatchesTheStandardVectorsWithPadding) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // The NUL case is built with an explicit length so its zero byte stays in the string.
  const Case cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"user:pass", "dXNlcjpwYXNz"},
      {std::string("\xff\xfe\x00", 3), "//4A"},
      {"\xfb\xff", "+/8="},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.input);
    EXPECT_EQ(Base64Encode(item.input), item.expected);
  }
}

}  // namespace
