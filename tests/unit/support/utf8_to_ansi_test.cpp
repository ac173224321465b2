/*
 * Checks Utf8ToAnsi, which converts UTF-8 text into the current system code page set by
 * CodePageGuard. Characters that the target code page lacks, cut-off sequences and characters
 * beyond sixteen bits each become one '?'.
 */
#include "support/utf8_to_ansi.h"

#include <gtest/gtest.h>

#include <string>

#include "code_page_guard.h"
#include "support/windows_skips.h"

namespace {

TEST(Utf8ToAnsi, ConvertsToTheSystemCodePage) {
  const struct {
    uint32_t codePage;
    std::string utf8;
    std::string expected;
  } cases[] = {
      {936, "\xe9\x80\x80\xe5\x87\xba", "\xcd\xcb\xb3\xf6"},  // 退出
      {936, "code=100&a=b", "code=100&a=b"},
      {936, "", ""},
      // A character code page 936 lacks becomes the default character.
      {936, "x\xe2\x82\xa9y", "x?y"},
      // A sequence cut at the end is not carried anywhere.
      {936, "ok\xe9\x80", "ok?"},
      {platform::kCodePageUtf8, "\xe9\x80\x80\xe5\x87\xba", "\xe9\x80\x80\xe5\x87\xba"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    // The guard is made inside the loop, so each case runs under its own code page and the
    // previous one is put back afterwards.
    CodePageGuard codePage(c.codePage);
    EXPECT_EQ(support::Utf8ToAnsi(c.utf8), c.expected);
  }
}

TEST(Utf8ToAnsi, ACharacterBeyondSixteenBitsBecomesOneDefaultCharacter) {
  SKIP_ON_WINDOWS("the system chooses the default characters for a surrogate pair there");
  CodePageGuard gbk(936);
  EXPECT_EQ(support::Utf8ToAnsi("x\xf0\x9f\x98\x80y"), "x?y");
}

TEST(Utf8ToAnsi, StopsAtTheTerminatingZero) {
  CodePageGuard gbk(936);
  // The zero at index 3 ends the input, so only the first three bytes are converted and "tail" is
  // ignored.
  const std::string block("\xe9\x80\x80\0tail", 8);
  EXPECT_EQ(support::Utf8ToAnsi(block), "\xcd\xcb");
}

}  // namespace
