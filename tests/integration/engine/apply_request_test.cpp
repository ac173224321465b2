/*
 * Tests engine::ParseApplyRequest, which reads JSON text into ClothSwapRequest entries with six
 * text fields each, writing ClothesInfoId as decimal text. Elements of the wrong shape are skipped
 * while the parse still succeeds, and text that is not JSON makes it return false and leave the
 * list as it was. Ids reduces each result to its ids so that cases compare in one line.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/apply_request.h"

namespace {

using engine::ClothSwapRequest;

// Collects each request's ClothesInfoId in order, for compact comparison.
std::vector<std::string> Ids(const std::vector<ClothSwapRequest>& requests) {
  std::vector<std::string> ids;
  for (const auto& request : requests) {
    ids.push_back(request.ClothesInfoId);
  }
  return ids;
}

// The integer 12 comes back as the text "12", and the unknown "Extra" key is ignored.
TEST(ParseApplyRequest, TakesEverySixTextsInOrder) {
  std::vector<ClothSwapRequest> requests;
  ASSERT_TRUE(engine::ParseApplyRequest(
      R"([{"ModuleFileName":"a.zip","ClothesInfoId":12,"FormClothesName":"F","ToClothesName":"T",
          "Gender":"g","Race":"r","Extra":1}])",
      requests));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].ModuleFileName, "a.zip");
  EXPECT_EQ(requests[0].ClothesInfoId, "12");
  EXPECT_EQ(requests[0].FormClothesName, "F");
  EXPECT_EQ(requests[0].ToClothesName, "T");
  EXPECT_EQ(requests[0].Gender, "g");
  EXPECT_EQ(requests[0].Race, "r");
}

TEST(ParseApplyRequest, IdForms) {
  struct Case {
    const char* id;
    std::vector<std::string> expected;
  };
  // 7.9 is cut to "7", true gives "1" and null gives "0"; 2147483647 is kept while 2147483648, one
  // more, drops the element, as do a quoted number, an array, an object and 1e300. Each of these
  // still parses successfully.
  const Case cases[] = {
      {"7", {"7"}},       {"7.9", {"7"}},  {"-3", {"-3"}},
      {"true", {"1"}},    {"null", {"0"}}, {"2147483647", {"2147483647"}},
      {"2147483648", {}}, {"\"7\"", {}},   {"[7]", {}},
      {"{\"a\":1}", {}},  {"1e300", {}},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.id);
    std::vector<ClothSwapRequest> requests;
    const std::string text =
        std::string(R"([{"ModuleFileName":"a.zip","ClothesInfoId":)") + item.id + "}]";
    ASSERT_TRUE(engine::ParseApplyRequest(text, requests));
    EXPECT_EQ(Ids(requests), item.expected);
  }
  std::vector<ClothSwapRequest> requests;
  ASSERT_TRUE(engine::ParseApplyRequest(R"([{"ModuleFileName":"a.zip"}])", requests));
  // A missing id becomes "0".
  EXPECT_EQ(Ids(requests), std::vector<std::string>{"0"});
}

TEST(ParseApplyRequest, SkipsElementsOutsideTheContractAndKeepsTheOthers) {
  std::vector<ClothSwapRequest> requests;
  // Non-object elements are skipped; a numeric Race or an object ModuleFileName drops its element,
  // while a null Gender and a missing one keep theirs, so only ids 2 and 4 remain. The reader
  // accepts comments.
  ASSERT_TRUE(engine::ParseApplyRequest(
      R"([ null, 5, "text", [1],
           {"ClothesInfoId":1, "Race":7},
           {"ClothesInfoId":2, "Gender":null},
           /* comments are allowed */
           {"ClothesInfoId":3, "ModuleFileName":{"x":1}},
           {"ClothesInfoId":4} ])",
      requests));
  EXPECT_EQ(Ids(requests), (std::vector<std::string>{"2", "4"}));
}

TEST(ParseApplyRequest, TextThatIsNotJsonLeavesTheListAlone) {
  // The list starts with one entry, to show that failed parses do not touch it.
  std::vector<ClothSwapRequest> requests{ClothSwapRequest{"keep", "1", "", "", "", ""}};
  EXPECT_FALSE(engine::ParseApplyRequest("[{\"ClothesInfoId\":", requests));
  EXPECT_FALSE(engine::ParseApplyRequest("not json", requests));
  // Nesting deeper than the JSON reader's stack limit made it throw through the engine.
  EXPECT_FALSE(engine::ParseApplyRequest(std::string(5000, '['), requests));
  // After three failures the original entry is still the only one.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(engine::ParseApplyRequest("[]", requests));
  // A lone object at top level is accepted, and the list then holds one entry.
  EXPECT_TRUE(engine::ParseApplyRequest("{\"ClothesInfoId\":5}", requests));
  EXPECT_EQ(requests.size(), 1u);
}

}  // namespace
