/*
 * Checks engine::IsPlainFileName: inner dots pass, while empty, ".", "..", either slash or a
 * drive-style colon fail.
 */
#include <gtest/gtest.h>

#include "engine/safe_names.h"

namespace {

TEST(SafeNames, PlainFileNames) {
  struct Case {
    const char* name;
    bool plain;
  };
  const Case cases[] = {
      {"pack.zip", true}, {"a..b.zip", true}, {"", false},         {".", false},
      {"..", false},      {"a/b.zip", false}, {"a\\b.zip", false}, {"C:b.zip", false},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    EXPECT_EQ(engine::IsPlainFileName(item.name), item.plain);
  }
}

}  // namespace
