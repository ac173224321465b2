#include "support/text/char_scan.h"

#include <gtest/gtest.h>

#include <string>

#include "code_page_guard.h"

namespace {

namespace text = support::text;

// In code page 936, "\x81\x5c" and "\x81\x7c" are single characters whose trail bytes equal
// "\" and "|".
constexpr uint32_t kGbk = 936;

TEST(CharScan, TrailBytesAreNeverSeparators) {
  const std::string path =
      "a\\b\x81\x5c"
      "c\x81\x5c";
  EXPECT_EQ(text::FindLastChar(path, '\\', kGbk), 1u);
  EXPECT_EQ(text::FindChar(path, '\\', 2, kGbk), text::npos);
  EXPECT_EQ(text::FindLastOf(path, "\\/", kGbk), 1u);
  EXPECT_EQ(text::FindFirstOf("\x81\x7c|x", "|/", 0, kGbk), 2u);
  EXPECT_FALSE(text::EndsWithChar(path, '\\', kGbk));
  EXPECT_TRUE(text::EndsWithChar(path + "\\", '\\', kGbk));

  // Byte by byte the same texts look different: UTF-8 has no such trail bytes.
  EXPECT_EQ(text::FindLastChar(path, '\\', platform::kCodePageUtf8), path.size() - 1);
}

TEST(CharScan, FindCharStartsAtTheGivenOffset) {
  const struct {
    const char* text;
    std::size_t start;
    std::size_t expected;
  } cases[] = {
      {"a|b|c", 0, 1},          {"a|b|c", 2, 3},     {"a|b|c", 4, text::npos},
      {"a|b|c", 9, text::npos}, {"", 0, text::npos},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.start));
    EXPECT_EQ(text::FindChar(c.text, '|', c.start, kGbk), c.expected);
  }
}

TEST(CharScan, FindTextMatchesWholeCharactersOnly) {
  // "\x5c\x81" appears byte-wise inside "\x81\x5c\x81\x5c" but never as characters.
  EXPECT_EQ(text::FindText("\x81\x5c\x81\x5c", "\x5c\x81", 0, kGbk), text::npos);
  // A needle may not end inside a double-byte character either.
  EXPECT_EQ(text::FindText("ab\x81\x5c", "b\x81", 0, kGbk), text::npos);
  EXPECT_EQ(text::FindText("x\x81\x5cyz\x81\x5cyz", "\x81\x5cyz", 2, kGbk), 5u);
  EXPECT_EQ(text::FindText("abc", "", 1, kGbk), 1u);
  EXPECT_EQ(text::FindText("abc", "abcd", 0, kGbk), text::npos);
}

TEST(CharScan, TheSystemCodePageIsTheDefault) {
  const std::string path = "dir\\\x81\x5c";
  {
    CodePageGuard gbk(kGbk);
    EXPECT_EQ(text::FindLastChar(path, '\\'), 3u);
    EXPECT_FALSE(text::EndsWithChar(path, '\\'));
  }
  CodePageGuard utf8(platform::kCodePageUtf8);
  EXPECT_EQ(text::FindLastChar(path, '\\'), 5u);
  EXPECT_TRUE(text::EndsWithChar(path, '\\'));
}

TEST(CharScan, NextCharStepsOverDoubleByteCharacters) {
  const std::string mixed =
      "a\x81\x5c"
      "b";
  EXPECT_EQ(text::NextChar(mixed, 0, kGbk), 1u);
  EXPECT_EQ(text::NextChar(mixed, 1, kGbk), 3u);
  EXPECT_EQ(text::NextChar(mixed, 3, kGbk), 4u);
  EXPECT_EQ(text::NextChar(mixed, 4, kGbk), 4u);
}

}  // namespace
