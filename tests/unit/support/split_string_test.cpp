/*
 * Checks SplitString, which splits a text at each '|' into the caller's list while keeping empty
 * parts. Under code page 936, a trail byte equal to '|' belongs to its character and is never a
 * split point.
 */
#include "support/split_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_page_guard.h"

namespace {

using List = std::vector<std::string>;

struct SplitCase {
  std::string text;
  List expected;
};

void ExpectSplits(const SplitCase& c) {
  SCOPED_TRACE(c.text);
  // The list starts non-empty, and a non-empty text must replace that entry rather than append to
  // it.
  List list = {"stale"};
  support::SplitString(c.text, '|', list);
  EXPECT_EQ(list, c.expected);
}

TEST(SplitString, KeepsEveryPartIncludingEmptyOnes) {
  const SplitCase cases[] = {
      {"a|b", {"a", "b"}},
      {"a|b|", {"a", "b", ""}},
      {"|a", {"", "a"}},
      {"a||b", {"a", "", "b"}},
      {"|", {"", ""}},
      {"whole", {"whole"}},
      {"\xe6\x98\xbe\xe7\xa4\xba/\xe9\x9a\x90\xe8\x97\x8f|\xe9\x80\x80\xe5\x87\xba",
       {"\xe6\x98\xbe\xe7\xa4\xba/\xe9\x9a\x90\xe8\x97\x8f", "\xe9\x80\x80\xe5\x87\xba"}},
  };
  CodePageGuard utf8(platform::kCodePageUtf8);
  for (const auto& c : cases) {
    ExpectSplits(c);
  }
}

TEST(SplitString, DoubleByteTrailBytesAreNotSeparators) {
  CodePageGuard gbk(936);
  const SplitCase cases[] = {
      // 显示/隐藏|退出 in code page 936.
      {"\xcf\xd4\xca\xbe/\xd2\xfe\xb2\xd8|\xcd\xcb\xb3\xf6",
       {"\xcf\xd4\xca\xbe/\xd2\xfe\xb2\xd8", "\xcd\xcb\xb3\xf6"}},
      {"\x81\x7c|x\x81\x7c", {"\x81\x7c", "x\x81\x7c"}},
      {"\x81\x7c", {"\x81\x7c"}},
  };
  for (const auto& c : cases) {
    ExpectSplits(c);
  }
}

TEST(SplitString, AnEmptyTextLeavesTheListAsItWas) {
  List list = {"first", "second"};
  support::SplitString("", '|', list);
  // An empty text adds nothing and clears nothing.
  EXPECT_EQ(list, (List{"first", "second"}));
}

}  // namespace
