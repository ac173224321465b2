#include "platform/code_page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include "support/windows_skips.h"

namespace {

using platform::FindChar;
using platform::FindLastChar;
using platform::GetSystemCodePage;
using platform::SetSystemCodePage;

// "剑灵" in the encodings the program meets.
constexpr std::string_view kSwordSpiritUtf8 = "\xE5\x89\x91\xE7\x81\xB5";
constexpr std::string_view kSwordSpiritGbk = "\xBD\xA3\xC1\xE9";
constexpr std::u16string_view kSwordSpiritWide = u"\u5251\u7075";
constexpr std::string_view kSwordSpiritUtf16Le = "\x51\x52\x75\x70";

constexpr uint32_t kUnsupportedCodePage = 12345;

// Every test leaves the process-wide code page as it found it.
// Why some tests are skipped in the Windows build: there the conversions are the system's own,
// and under Wine they are Wine's.
constexpr const char* kDefaultIsTheSystems =
    "the default is the system's own code page there (936 in our Wine prefix)";
constexpr const char* kConvertersAreWines =
    "the converters are Wine's there, and Wine has none for 50220 and 54936, nor Windows for "
    "12000";
constexpr const char* kReplacementIsTheSystems =
    "what replaces an invalid byte is the system's choice there";

class CodePageTest : public ::testing::Test {
 protected:
  void TearDown() override { SetSystemCodePage(saved_); }

 private:
  uint32_t saved_ = GetSystemCodePage();
};

TEST_F(CodePageTest, SystemCodePageDefaultsToUtf8AndCanBeSwitched) {
  SKIP_ON_WINDOWS(kDefaultIsTheSystems);
  SetSystemCodePage(0);
  EXPECT_EQ(GetSystemCodePage(), platform::kCodePageUtf8);
  SetSystemCodePage(platform::kCodePageGbk);
  EXPECT_EQ(GetSystemCodePage(), platform::kCodePageGbk);
  EXPECT_EQ(platform::ResolveCodePage(platform::kCodePageAnsi), platform::kCodePageGbk);
  EXPECT_EQ(platform::ResolveCodePage(1252), 1252u);
  SetSystemCodePage(0);
  EXPECT_EQ(GetSystemCodePage(), platform::kCodePageUtf8);
}

TEST_F(CodePageTest, LastSeparatorSkipsTrailBytesOfDoubleByteCharacters) {
  struct Case {
    uint32_t codePage;
    char separator;
    std::string_view path;
    std::size_t first;
    std::size_t last;
  };
  // Each folder name ends in a double-byte character whose trail byte equals the separator.
  const Case cases[] = {
      // "D:\昞\a.dat" in GBK: 0x95 0x5C.
      {936, '\\', "D:\\\x95\x5C\\a.dat", 2, 5},
      // The same trail byte from the lowest lead byte.
      {936, '\\', "D:\\x\x81\x5C\\a.dat", 2, 6},
      // "功" in Big5 (0xA5 0x5C) and "ソ" in Shift-JIS (0x83 0x5C).
      {950, '\\', "x\xA5\x5C\\y", 3, 3},
      {932, '\\', "x\x83\x5C\\y", 3, 3},
      // "亅" in GBK ends in 0x7C, the list separator.
      {936, '|', "a\x81\x7C|b|", 3, 5},
      // No real separator at all: the trail byte alone must not be found.
      {936, '\\', "\x95\x5C", std::string_view::npos, std::string_view::npos},
      // A lead byte at the very end is a character of its own.
      {936, '\\', "a\\\x95", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.codePage << ", path " << c.path);
    SetSystemCodePage(c.codePage);
    EXPECT_EQ(FindChar(c.path, c.separator), c.first);
    EXPECT_EQ(FindLastChar(c.path, c.separator), c.last);
    // The same bytes read as UTF-8 have no double-byte characters, so the trail byte counts.
    EXPECT_EQ(FindLastChar(c.path, c.separator, platform::kCodePageUtf8),
              c.path.rfind(c.separator));
  }
}

TEST_F(CodePageTest, LowerCasingLeavesDoubleByteCharactersAlone) {
  SetSystemCodePage(platform::kCodePageGbk);
  // "丂" (0x81 0x41) has an upper-case trail byte; "昞" (0x95 0x5C) a backslash.
  const std::string mixed = "C:\\Games\\\x81\x41\x95\x5CZ\\LAUNCHER.EXE";
  EXPECT_EQ(platform::ToLowerCodePage(mixed), "c:\\games\\\x81\x41\x95\x5Cz\\launcher.exe");
  // Read as UTF-8 the lone 0x81 is no lead byte, so the "A" after it folds.
  EXPECT_EQ(platform::ToLowerCodePage("\x81\x41", platform::kCodePageUtf8), "\x81\x61");
  // Only ASCII letters fold, even in a single-byte code page with accented capitals.
  EXPECT_EQ(platform::ToLowerCodePage("\xC9T\xC9", 1252), "\xC9t\xC9");
}

TEST_F(CodePageTest, CaseInsensitiveEqualityKeepsDoubleByteCharactersApart) {
  SetSystemCodePage(platform::kCodePageGbk);
  EXPECT_TRUE(platform::EqualsIgnoringCase("LaunchUnreal\x81\x41", "launchunreal\x81\x41"));
  // "丂" (0x81 0x41) and 0x81 0x61 are two characters, not two spellings of one.
  EXPECT_FALSE(platform::EqualsIgnoringCase("\x81\x41", "\x81\x61"));
  EXPECT_FALSE(platform::EqualsIgnoringCase("abc", "abcd"));
  EXPECT_TRUE(platform::EqualsIgnoringCase("0123ABCDEF", "0123abcdef"));
}

TEST_F(CodePageTest, LeadByteRanges) {
  struct Case {
    uint32_t codePage;
    unsigned char byte;
    bool lead;
  };
  const Case cases[] = {
      {932, 0x80, false},  {932, 0x81, true},  {932, 0x9F, true},  {932, 0xA0, false},
      {932, 0xDF, false},  {932, 0xE0, true},  {932, 0xFC, true},  {932, 0xFD, false},
      {936, 0x80, false},  {936, 0x81, true},  {936, 0xFE, true},  {936, 0xFF, false},
      {949, 0x81, true},   {950, 0xFE, true},  {950, 0x7F, false}, {65001, 0xE5, false},
      {1252, 0x81, false}, {936, 0x5C, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.codePage << ", byte " << int{c.byte});
    EXPECT_EQ(platform::IsLeadByte(c.codePage, c.byte), c.lead);
  }
  SetSystemCodePage(platform::kCodePageShiftJis);
  EXPECT_TRUE(platform::IsLeadByte(platform::kCodePageAnsi, 0xE0));
}

TEST_F(CodePageTest, NextCharOffsetStepsByWholeCharacters) {
  struct Case {
    uint32_t codePage;
    std::string_view text;
    std::size_t offset;
    std::size_t next;
  };
  const Case cases[] = {
      {936, "\xBD\xA3x", 0, 2},
      {936, "\xBD\xA3x", 2, 3},
      {936, "x\xBD", 1, 2},  // lead byte cut off by the end
      {936, "x", 5, 1},      // past the end
      {65001, kSwordSpiritUtf8, 0, 3},
      {65001, kSwordSpiritUtf8, 3, 6},
      {65001, "\xE5\x89\\", 0, 2},  // a broken sequence never swallows the backslash
      {65001, "\x89\x89", 0, 1},    // a stray continuation byte stands alone
      {54936, "\x81\x30\x81\x30\\", 0, 4},
      {54936, "\x81\x30\\", 0, 1},
      {1252, "\xBD\xA3", 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.codePage << ", offset " << c.offset);
    EXPECT_EQ(platform::NextCharOffset(c.text, c.offset, c.codePage), c.next);
  }
}

TEST_F(CodePageTest, ConvertsSwordSpiritBetweenCodePages) {
  SKIP_ON_WINDOWS(kConvertersAreWines);
  struct Case {
    uint32_t from;
    uint32_t to;
    std::string_view input;
    std::string_view expected;
    bool lost;
  };
  const Case cases[] = {
      {65001, 936, kSwordSpiritUtf8, kSwordSpiritGbk, false},
      {936, 65001, kSwordSpiritGbk, kSwordSpiritUtf8, false},
      {936, 936, kSwordSpiritGbk, kSwordSpiritGbk, false},
      {936, 54936, kSwordSpiritGbk, kSwordSpiritGbk, false},
      {65001, 1200, kSwordSpiritUtf8, kSwordSpiritUtf16Le, false},
      {1200, 936, kSwordSpiritUtf16Le, kSwordSpiritGbk, false},
      {65001, 1252, kSwordSpiritUtf8, "??", true},
      {936, 950, kSwordSpiritGbk, "??", true},  // simplified forms, absent from Big5
      {936, 20127, "a\xBD\xA3z", "a?z", true},  // one lost character keeps the rest
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " to " << c.to);
    std::string out = "stale";
    bool lost = !c.lost;
    ASSERT_TRUE(platform::ConvertCodePage(c.from, c.to, c.input, out, &lost));
    EXPECT_EQ(out, c.expected);
    EXPECT_EQ(lost, c.lost);
  }
}

TEST_F(CodePageTest, SystemCodePageTextRoundTripsThroughUtf16) {
  SetSystemCodePage(platform::kCodePageGbk);
  std::u16string wide;
  bool invalid = true;
  ASSERT_TRUE(platform::MultiByteToWide(platform::kCodePageAnsi, kSwordSpiritGbk, wide, &invalid));
  EXPECT_EQ(wide, kSwordSpiritWide);
  EXPECT_FALSE(invalid);

  std::string back;
  bool usedDefault = true;
  ASSERT_TRUE(
      platform::WideToMultiByte(platform::kCodePageAnsi, wide, back, nullptr, &usedDefault));
  EXPECT_EQ(back, kSwordSpiritGbk);
  EXPECT_FALSE(usedDefault);
}

TEST_F(CodePageTest, MissingCharactersBecomeTheDefaultCharacter) {
  SKIP_ON_WINDOWS(kConvertersAreWines);
  std::string out;
  bool usedDefault = false;
  ASSERT_TRUE(platform::WideToMultiByte(1252, u"x\u5251y", out, "#", &usedDefault));
  EXPECT_EQ(out, "x#y");
  EXPECT_TRUE(usedDefault);

  ASSERT_TRUE(platform::WideToMultiByte(1252, u"x\u5251y", out, nullptr, &usedDefault));
  EXPECT_EQ(out, "x?y");
  EXPECT_TRUE(usedDefault);

  // A stateful target goes back to its initial state before the replacement, so what follows
  // decodes intact.
  ASSERT_TRUE(platform::WideToMultiByte(50220, u"\u65E5\u20AC\u672C", out, nullptr, &usedDefault));
  EXPECT_TRUE(usedDefault);
  std::u16string wide;
  bool invalid = true;
  ASSERT_TRUE(platform::MultiByteToWide(50220, out, wide, &invalid));
  EXPECT_EQ(wide, u"\u65E5?\u672C");
  EXPECT_FALSE(invalid);
}

TEST_F(CodePageTest, InvalidInputIsReplacedAndTheRestKept) {
  SKIP_ON_WINDOWS(kReplacementIsTheSystems);
  struct Case {
    uint32_t codePage;
    std::string_view bytes;
    std::u16string_view expected;
  };
  const Case cases[] = {
      {65001,
       "a\xFF"
       "b",
       u"a\uFFFDb"},
      {65001, "a\xE5\x89", u"a\uFFFD"},                  // cut off by the end
      {65001, "\xED\xA0\x80z", u"\uFFFD\uFFFD\uFFFDz"},  // an encoded surrogate
      {936, "a\x81", u"a?"},                             // lead byte without its trail
      {936, "\x81 x", u"? x"},                           // a trail byte that cannot be one
      {936, "\xBD\xA3\xFF\xC1\xE9", u"\u5251?\u7075"},
      {1200, std::string_view("\x00\xDC\x41\x00", 4), u"\uFFFDA"},  // lone low surrogate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code page " << c.codePage);
    std::u16string wide;
    bool invalid = false;
    ASSERT_TRUE(platform::MultiByteToWide(c.codePage, c.bytes, wide, &invalid));
    EXPECT_EQ(wide, c.expected);
    EXPECT_TRUE(invalid);
  }

  // A lone surrogate has no form in any code page.
  std::string out;
  bool usedDefault = false;
  ASSERT_TRUE(platform::WideToMultiByte(936, u"a\xD800", out, nullptr, &usedDefault));
  EXPECT_EQ(out, "a?");
  EXPECT_TRUE(usedDefault);
  ASSERT_TRUE(platform::WideToMultiByte(65001, u"\xD800z", out, nullptr, &usedDefault));
  EXPECT_EQ(out, "\xEF\xBF\xBDz");
  EXPECT_TRUE(usedDefault);

  bool lost = false;
  ASSERT_TRUE(platform::ConvertCodePage(65001, 936, "\xFF", out, &lost));
  EXPECT_EQ(out, "?");
  EXPECT_TRUE(lost);
}

TEST_F(CodePageTest, UnsupportedCodePageFailsAndLeavesNothing) {
  EXPECT_FALSE(platform::IsCodePageSupported(kUnsupportedCodePage));
  std::u16string wide = u"stale";
  EXPECT_FALSE(platform::MultiByteToWide(kUnsupportedCodePage, "abc", wide));
  EXPECT_TRUE(wide.empty());
  std::string out = "stale";
  EXPECT_FALSE(platform::WideToMultiByte(kUnsupportedCodePage, u"abc", out));
  EXPECT_TRUE(out.empty());
  out = "stale";
  EXPECT_FALSE(platform::ConvertCodePage(936, kUnsupportedCodePage, "abc", out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(platform::ConvertCodePage(kUnsupportedCodePage, 936, "abc", out));
  EXPECT_TRUE(out.empty());
}

TEST_F(CodePageTest, CommonWindowsCodePagesAreSupported) {
  SKIP_ON_WINDOWS(kConvertersAreWines);
  const uint32_t codePages[] = {437,   850,   866,   874,   932,   936,   949,   950,   1200,
                                1201,  1250,  1251,  1252,  1253,  1254,  1255,  1256,  1257,
                                1258,  10000, 12000, 12001, 20127, 20866, 21866, 28591, 28592,
                                28595, 28605, 50220, 51932, 51949, 54936, 65001};
  for (uint32_t codePage : codePages) {
    SCOPED_TRACE(testing::Message() << "code page " << codePage);
    EXPECT_TRUE(platform::IsCodePageSupported(codePage));
    // Plain ASCII goes through each of them and back unchanged.
    std::u16string wide;
    ASSERT_TRUE(platform::MultiByteToWide(1252, "Vestra", wide));
    std::string encoded;
    bool usedDefault = true;
    ASSERT_TRUE(platform::WideToMultiByte(codePage, wide, encoded, nullptr, &usedDefault));
    EXPECT_FALSE(usedDefault);
    std::u16string back;
    ASSERT_TRUE(platform::MultiByteToWide(codePage, encoded, back));
    EXPECT_EQ(back, wide);
  }
}

TEST_F(CodePageTest, UsedDefaultIsReportedWhereWindowsReportsIt) {
  EXPECT_TRUE(platform::ReportsUsedDefault(936));
  EXPECT_TRUE(platform::ReportsUsedDefault(1252));
  EXPECT_FALSE(platform::ReportsUsedDefault(65001));
  EXPECT_FALSE(platform::ReportsUsedDefault(54936));
  EXPECT_FALSE(platform::ReportsUsedDefault(50220));
  // The system code page is resolved first.
  SetSystemCodePage(platform::kCodePageUtf8);
  EXPECT_FALSE(platform::ReportsUsedDefault(platform::kCodePageAnsi));
  SetSystemCodePage(platform::kCodePageGbk);
  EXPECT_TRUE(platform::ReportsUsedDefault(platform::kCodePageAnsi));
}

}  // namespace
