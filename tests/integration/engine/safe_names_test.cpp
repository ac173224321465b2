#include <gtest/gtest.h>

#include "engine/safe_names.h"

namespace {

TEST(SafeNames, RelativePaths) {
  struct Case {
    const char* name;
    bool unsafe;
  };
  const Case cases[] = {
      {"a.upk", false},   {"sub/a.upk", false}, {"sub\\a.upk", false}, {"..a/b", false},
      {"a../b", false},   {"", false},          {"../a", true},        {"..\\a", true},
      {"sub/../a", true}, {"sub\\..\\a", true}, {"sub/..", true},      {"/abs", true},
      {"\\abs", true},    {"C:x", true},        {"..", true},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    EXPECT_EQ(engine::IsUnsafeRelativePath(item.name), item.unsafe);
  }
}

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
