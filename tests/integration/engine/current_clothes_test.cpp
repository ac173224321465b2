/*
 * Checks GetCurrentClothesJson: the JSON array it builds from the AppliedList entries of the state
 * file, the fixed reply when there are none, string escaping, the one-time rewrite of entries in
 * an older form, and the code page of the returned bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine_fixture.h"
#include "platform/code_page.h"
#include "support/utf8_to_ansi.h"

namespace {

using engine_testing::EngineTest;

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

class CurrentClothesTest : public EngineTest {
 protected:
  // Replaces the state file with an AppliedList holding exactly the given elements.
  void WriteApplied(const std::string& elements) {
    testing_support::WriteBytes(stateFile(), std::string(kDeclaration) +
                                                 "<CONFIG>\r\n<AppliedList>\r\n" + elements +
                                                 "</AppliedList>\r\n</CONFIG>\r\n");
  }
};

TEST_F(CurrentClothesTest, NothingAppliedGivesTheDefaultReplyWithoutLineFeed) {
  const std::string expected =
      "[{\"ClothId\":\"9999\",\"FormClothName\":\"\",\"Gender\":\"\",\"Race\":\"\","
      "\"ToClothName\":\"\"}]";
  // A missing, malformed or empty state file all give the same fixed reply: ClothId 9999 with
  // empty texts, 78 bytes and no trailing line feed.
  ASSERT_EQ(expected.size(), 78u);
  EXPECT_EQ(manager().GetCurrentClothesJson(), expected);
  testing_support::WriteBytes(stateFile(), "not xml at all <");
  EXPECT_EQ(manager().GetCurrentClothesJson(), expected);
  WriteApplied("");
  EXPECT_EQ(manager().GetCurrentClothesJson(), expected);
}

TEST_F(CurrentClothesTest, OneEntryWithMembersInNameOrder) {
  WriteApplied(
      "<HZ Race=\"r\" Gender=\"g\" ClothId=\"7\" FormClothName=\"F\" ToClothName=\"T\" "
      "FileNAME=\"p.zip\" Files=\"a\"/>\r\n<HZ Race=\"r2\" Gender=\"g2\"/>\r\n");
  // Members are sorted by name, missing attributes come out as empty strings, and a non-default
  // reply ends in a line feed.
  EXPECT_EQ(manager().GetCurrentClothesJson(),
            "[{\"ClothId\":\"7\",\"FormClothName\":\"F\",\"Gender\":\"g\",\"Race\":\"r\","
            "\"ToClothName\":\"T\"},{\"ClothId\":\"\",\"FormClothName\":\"\",\"Gender\":\"g2\","
            "\"Race\":\"r2\",\"ToClothName\":\"\"}]\n");
}

TEST_F(CurrentClothesTest, QuotesAndBackslashesAreEscaped) {
  // &quot; is read as a quote, then the quote and the backslash are each escaped with a backslash.
  WriteApplied("<HZ Race=\"a&quot;b\" Gender=\"c\\d\" ClothId=\"1\"/>\r\n");
  EXPECT_EQ(manager().GetCurrentClothesJson(),
            "[{\"ClothId\":\"1\",\"FormClothName\":\"\",\"Gender\":\"c\\\\d\",\"Race\":\"a\\\"b\","
            "\"ToClothName\":\"\"}]\n");
}

TEST_F(CurrentClothesTest, OlderEntryIsConvertedAndSaved) {
  // An entry with ClothName and an upper-case Gender is rewritten: Gender lower-cased, ClothName
  // moved to ToClothName and emptied, and a fixed FormClothName filled in.
  WriteApplied("<HZ Race=\"r\" Gender=\"MALE\" ClothId=\"3\" ClothName=\"Robe\"/>\r\n");
  const std::string reply = manager().GetCurrentClothesJson();
  // The engine's texts are in the system code page (936 on the players' Windows).
  EXPECT_EQ(reply, support::Utf8ToAnsi("[{\"ClothId\":\"3\",\"FormClothName\":\"洪门\",\"Gender\":"
                                       "\"male\",\"Race\":\"r\",\"ToClothName\":\"Robe\"}]\n"));
  const std::string saved = testing_support::ReadBytes(stateFile());
  EXPECT_NE(saved.find("ClothName=\"\""), std::string::npos);
  // The state file is XML in UTF-8 whatever the system code page.
  EXPECT_NE(saved.find("FormClothName=\"洪门\""), std::string::npos);
  EXPECT_NE(saved.find("Gender=\"male\""), std::string::npos);
  // Converted once: the next report reads the saved values as they are.
  EXPECT_EQ(manager().GetCurrentClothesJson(), reply);
}

TEST_F(CurrentClothesTest, CodePage936TextsComeBackAsTheirOwnBytes) {
  WriteApplied(
      "<HZ Race=\"人族\" Gender=\"男\" ClothId=\"5\" FormClothName=\"甲\" "
      "ToClothName=\"乙\"/>\r\n");
  // With the system code page set to GBK, the reply carries the GBK bytes of the UTF-8 texts in
  // the state file.
  platform::SetSystemCodePage(platform::kCodePageGbk);
  const std::string reply = manager().GetCurrentClothesJson();
  // Reset before any assertion, so an ASSERT returning early cannot leave GBK set for later tests.
  platform::SetSystemCodePage(platform::kCodePageUtf8);
  std::string expected;
  ASSERT_TRUE(platform::ConvertCodePage(
      platform::kCodePageUtf8, platform::kCodePageGbk,
      "[{\"ClothId\":\"5\",\"FormClothName\":\"甲\",\"Gender\":\"男\",\"Race\":\"人族\","
      "\"ToClothName\":\"乙\"}]\n",
      expected));
  EXPECT_EQ(reply, expected);
}

}  // namespace
