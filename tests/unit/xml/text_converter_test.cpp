/*
 * Tests LooksLikeUtf8 and TextConverter. LooksLikeUtf8 scans bytes and reports how many multi-byte
 * sequences it met and whether the text ended inside one. A TextConverter holds source bytes
 * tagged with an encoding name. Each Convert call writes them in a target encoding, returns the
 * number of target units and records whether characters were lost. The UTF-8, UTF-16 and UTF-32
 * names match regardless of case, and an empty name stands for the system code page.
 */
#include "support/xml/text_converter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/code_page.h"

namespace {

using support::TextConverter;

TEST(TextConverterTest, LooksLikeUtf8) {
  struct Case {
    std::string bytes;
    bool passes;
    std::size_t sequences;
    bool ranIntoEnd;
  };
  // On failure the scan stops at the bad sequence, and that sequence is counted. A zero byte ends
  // the scan, so the 0xFF after it is never judged and the text passes.
  const Case cases[] = {
      {"plain", true, 0, false},
      {"\xE5\x89\x91\xE7\x81\xB5", true, 2, false},
      {"\xC3\xA9 and \xF0\x9F\x98\x80", true, 2, false},
      {"\xBD\xA3\xC1\xE9", false, 1, false},
      {"ok \xE5\x89", false, 1, true},
      {"\xE5\x41\x91", false, 1, false},
      {std::string("a\0\xFF", 3), true, 0, false},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.bytes);
    // The starting values differ from every expected one, so each call must write both outputs.
    std::size_t sequences = 99;
    bool ranIntoEnd = true;
    EXPECT_EQ(support::LooksLikeUtf8(testCase.bytes, &sequences, &ranIntoEnd), testCase.passes);
    EXPECT_EQ(sequences, testCase.sequences);
    EXPECT_EQ(ranIntoEnd, testCase.ranIntoEnd);
  }
}

TEST(TextConverterTest, Utf32MarkerPaths) {
  const char16_t utf16[] = {u'A', 0xD83D, 0xDE00, 0xDC00, u'B'};
  TextConverter fromUtf16("UTF-16", utf16, 5);
  std::string out;
  // The lone low surrogate 0xDC00 becomes '?', which gives four UTF-32 units.
  EXPECT_EQ(fromUtf16.Convert(&out, "UTF-32"), 4u);
  const char32_t expected[] = {U'A', 0x1F600, U'?', U'B'};
  EXPECT_EQ(out, std::string(reinterpret_cast<const char*>(expected), sizeof expected));

  const std::string utf8 = "a\xF0\x9F\x98\x80\xF8z\xE5\x89";
  TextConverter fromUtf8("utf-8", utf8.data(), utf8.size());
  // The invalid 0xF8 and the sequence cut short at the end each become one '?': a, the four-byte
  // character, '?', z and '?' make five units.
  EXPECT_EQ(fromUtf8.Convert(&out, "UTF-32"), 5u);
  const char32_t decoded[] = {U'a', 0x1F600, U'?', U'z', U'?'};
  EXPECT_EQ(out, std::string(reinterpret_cast<const char*>(decoded), sizeof decoded));

  const char32_t codePoints[] = {U'x', 0xE9, 0x5251, 0x1F600};
  TextConverter toUtf8("UTF-32", codePoints, 4);
  // A null output only counts the units: 1 + 2 + 3 + 4 bytes gives 10.
  EXPECT_EQ(toUtf8.Convert(nullptr, "utf-8"), 10u);
  EXPECT_EQ(toUtf8.Convert(&out), 10u);
  EXPECT_EQ(out, "x\xC3\xA9\xE5\x89\x91\xF0\x9F\x98\x80");
  // The four-byte character needs a surrogate pair, so four code points give five UTF-16 units.
  EXPECT_EQ(toUtf8.Convert(&out, "utf-16"), 5u);
  const char16_t units[] = {u'x', 0xE9, 0x5251, 0xD83D, 0xDE00};
  EXPECT_EQ(out, std::string(reinterpret_cast<const char*>(units), sizeof units));
  // No converter joins the marker and a code page: nothing is produced.
  EXPECT_EQ(toUtf8.Convert(&out, "gbk"), 0u);
  // The output is emptied rather than left holding the UTF-16 result.
  EXPECT_EQ(out, "");
}

TEST(TextConverterTest, CodePagesAndLostCharacters) {
  const uint32_t saved = platform::GetSystemCodePage();
  platform::SetSystemCodePage(936);
  const std::string utf8 = "\xE5\x89\x91 \xE0\xB8\x81";  // "剑" and a Thai letter GBK lacks
  TextConverter converter("UTF-8", utf8.data(), utf8.size());
  std::string out;
  // The empty target name means code page 936 here, and for a byte target the returned units equal
  // the output length.
  const std::size_t units = converter.Convert(&out, "");
  EXPECT_EQ(units, out.size());
  EXPECT_EQ(out.substr(0, 3), "\xBD\xA3 ");
  EXPECT_TRUE(converter.CharactersLost());

  TextConverter toUtf16("", "\xBD\xA3", 2);
  // The empty source name makes the two bytes read as code page 936. They give one UTF-16 unit,
  // stored low byte first.
  EXPECT_EQ(toUtf16.Convert(&out, "UTF-16"), 1u);
  EXPECT_EQ(out, std::string("\x51\x52", 2));

  // No loss is reported for a UTF-8 target.
  TextConverter toUtf8("gbk", "\xBD\xA3", 2);
  EXPECT_EQ(toUtf8.Convert(&out, "utf-8"), 3u);
  EXPECT_FALSE(toUtf8.CharactersLost());
  platform::SetSystemCodePage(saved);
}

}  // namespace
