#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "unit/zip/zip_test_support.h"

// Pack entries whose names the zip tool cannot store, built byte by byte: none may lead a file
// operation outside the cooked-package folder or onto a backup, and none may reach "Files".
namespace {

using engine_testing::EngineTest;
using engine_testing::StatusMessage;
using engine_testing::StatusWindow;

class UnsafePackEntriesTest : public EngineTest {
 protected:
  // The pack, downloaded and recorded, so that no download is needed.
  void InstallPack(const std::vector<zip_test::HandEntry>& entries) {
    testing_support::WriteBytes(home() + "p.zip", zip_test::BuildArchive(entries));
    testing_support::WriteBytes(
        stateFile(),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n<DownloadList>\r\n"
        "<Cloth FileNAME=\"p.zip\" Id=\"7\" Name=\"x\" Gender=\"g\" Race=\"r\"/>\r\n"
        "</DownloadList>\r\n</CONFIG>\r\n");
  }
};

TEST_F(UnsafePackEntriesTest, OnlyTheSafeEntriesAreWrittenAndListed) {
  WriteGameFile("a.upk", "game a");
  const std::string absolute = home() + "absolute.upk";
  InstallPack({
      {"../../escape.upk", "outside"},
      {absolute, "absolute"},
      {"C:drive.upk", "drive"},
      {"a.upk.hzbak", "takes the backup's place"},
      {"A.UPK.HzBak", "takes the backup's place"},
      {"ctl\x01.upk", "control character"},
      {"a.upk", "pack a"},
      {"new.upk", "pack new"},
  });
  StatusWindow window;
  manager().ApplySwap(Request("p.zip", "7", "r", "g"));
  const std::vector<StatusMessage> statuses = window.TakeStatuses();
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.back(), StatusMessage(100, 3));

  EXPECT_EQ(GameFile("a.upk"), "pack a");
  EXPECT_EQ(GameFile("a.upk.hzbak"), "game a");
  EXPECT_EQ(GameFile("new.upk"), "pack new");
  EXPECT_FALSE(std::filesystem::exists(cooked() + "../../escape.upk"));
  EXPECT_FALSE(std::filesystem::exists(absolute));
  EXPECT_FALSE(GameFileExists("C:drive.upk"));
  EXPECT_FALSE(GameFileExists("ctl\x01.upk"));
  EXPECT_NE(testing_support::ReadBytes(stateFile()).find("Files=\"a.upk|new.upk\""),
            std::string::npos)
      << testing_support::ReadBytes(stateFile());

  manager().RestoreAll(false);
  EXPECT_EQ(GameFile("a.upk"), "game a");
  EXPECT_FALSE(GameFileExists("a.upk.hzbak"));
  EXPECT_FALSE(GameFileExists("new.upk"));
}

}  // namespace
