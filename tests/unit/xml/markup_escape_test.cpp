/*
 * Checks the named-reference table, how UnescapeMarkup turns references into bytes of the system
 * code page, and how EscapeMarkup treats quotes and double-byte characters.
 */
#include "support/xml/markup_escape.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.h"
#include "support/xml/named_references.h"

namespace {

TEST(MarkupEscapeTest, NamedReferenceTableHoldsHtml401AndApos) {
  // LookUpNamedReference is case-sensitive and answers 0 for any name it lacks, so 0 also means
  // not found.
  EXPECT_EQ(support::NamedReferences().size(), 253u);
  EXPECT_EQ(support::LookUpNamedReference("alpha"), 0x391u);
  EXPECT_EQ(support::LookUpNamedReference("eth"), 0xD0u);
  EXPECT_EQ(support::LookUpNamedReference("apos"), 39u);
  EXPECT_EQ(support::LookUpNamedReference("diams"), 9830u);
  EXPECT_EQ(support::LookUpNamedReference("nbsp"), 160u);
  EXPECT_EQ(support::LookUpNamedReference("Alpha"), 0u);
  EXPECT_EQ(support::LookUpNamedReference("unknown"), 0u);
}

TEST(MarkupEscapeTest, ReferencesInTheSystemCodePage) {
  // The code page is process-wide, and an EXPECT failure does not return, so the restore at the
  // end is reached even when a case fails.
  const uint32_t saved = platform::GetSystemCodePage();
  struct Case {
    uint32_t codePage;
    const char* text;
    const char* expected;
  };
  // Here names resolve whatever their case, unlike the direct lookup. References that are
  // malformed, unknown or unterminated stay as written, and so do those that name a surrogate or
  // zero. A name can resolve under one code page and stay literal under another, as &eth; does
  // under 936.
  const Case cases[] = {
      {65001, "&#x41;&#66;&lt;&unknown;&", "AB<&unknown;&"},
      {65001, "&alpha;&ALPHA;&Alpha;", "\xCE\x91\xCE\x91\xCE\x91"},
      {65001, "&#X1F600;&#xD800;&#0;&#x;&;&#65x;", "\xF0\x9F\x98\x80&#xD800;&#0;&#x;&;A"},
      {65001, "&abcdefghij;&gt", "&abcdefghij;&gt"},
      {936, "&#x5251;&euro;&eth;", "\xBD\xA3\x80&eth;"},
      {936, "\xBD\xA3&amp;", "\xBD\xA3&"},
  };
  for (const Case& testCase : cases) {
    SCOPED_TRACE(testCase.text);
    platform::SetSystemCodePage(testCase.codePage);
    EXPECT_EQ(support::UnescapeMarkup(testCase.text), testCase.expected);
  }
  platform::SetSystemCodePage(saved);
}

TEST(MarkupEscapeTest, EscapingKeepsDoubleByteCharacters) {
  const uint32_t saved = platform::GetSystemCodePage();
  platform::SetSystemCodePage(932);
  // A lead byte and the byte after it are one character, so the ">" after the Shift-JIS lead
  // byte 0x81 is never taken for markup.
  EXPECT_EQ(support::EscapeMarkup("\x81\x3E<'\"", true), "\x81\x3E&lt;&apos;&quot;");
  // With false the quote characters pass through and only <, & and > are escaped.
  EXPECT_EQ(support::EscapeMarkup("a<&>'\"", false), "a&lt;&amp;&gt;'\"");
  platform::SetSystemCodePage(saved);
}

}  // namespace
