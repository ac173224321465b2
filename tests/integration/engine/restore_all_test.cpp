/*
 * Exercises ClothManager::RestoreAll through the EngineTest fixture. Each test lays out game files
 * with their .hzbak backups, writes a state file whose AppliedList names the swapped files, runs
 * the restore, and checks the statuses a StatusWindow caught, the game folder and the state file's
 * bytes. A full run sends {0, 4}, per-file progress, then {100, 4}. It ends with {100, 5} when
 * RestoreAll returns true and {100, 6} when it returns false.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace {

using engine_testing::EngineTest;
using engine_testing::StatusMessage;
using engine_testing::StatusWindow;
using Statuses = std::vector<StatusMessage>;

// The saved state files expected here begin with this declaration and use CRLF line ends, so tests
// compare whole files byte for byte.
constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

class RestoreAllTest : public EngineTest {
 protected:
  // Lays the file out as the saves expected below do, so a restore that changes nothing can be
  // checked by comparing bytes.
  void WriteState(const std::string& applied, const std::string& downloads) {
    testing_support::WriteBytes(stateFile(), std::string(kDeclaration) + "<CONFIG>\r\n" + applied +
                                                 downloads + "</CONFIG>\r\n");
  }
  // Builds one HZ record per Files text, numbering them from 1 in both Race ("r1", "r2", ...) and
  // ClothId; each Files text is a '|'-separated list of game file names.
  static std::string AppliedList(const std::vector<std::string>& filesTexts) {
    std::string text = "<AppliedList>\r\n";
    int id = 1;
    for (const std::string& files : filesTexts) {
      text += "<HZ Race=\"r" + std::to_string(id) + "\" Gender=\"g\" ClothId=\"" +
              std::to_string(id) + "\" FormClothName=\"f\" ToClothName=\"t\" FileNAME=\"p.zip\" " +
              "Files=\"" + files + "\"/>\r\n";
      ++id;
    }
    return text + "</AppliedList>\r\n";
  }
  // A restore keeps this list byte for byte while it removes or trims the AppliedList.
  static constexpr const char* kDownloads =
      "<DownloadList>\r\n<Cloth FileNAME=\"p.zip\" Id=\"1\" Name=\"t\" Gender=\"g\" "
      "Race=\"r1\"/>\r\n</DownloadList>\r\n";
};

TEST_F(RestoreAllTest, PageRestoreWithNothingAppliedSavesTheFileUnchanged) {
  WriteState("", kDownloads);
  const std::string before = testing_support::ReadBytes(stateFile());
  StatusWindow window;
  EXPECT_TRUE(manager().RestoreAll(false));
  EXPECT_EQ(window.TakeStatuses(), (Statuses{{0, 4}, {100, 4}, {100, 5}}));
  EXPECT_EQ(testing_support::ReadBytes(stateFile()), before);
}

// A state file that does not exist is created with zero bytes, not with an empty CONFIG element.
TEST_F(RestoreAllTest, MissingStateFileBecomesAnEmptyOne) {
  StatusWindow window;
  EXPECT_TRUE(manager().RestoreAll(false));
  EXPECT_EQ(window.TakeStatuses(), (Statuses{{0, 4}, {100, 4}, {100, 5}}));
  EXPECT_TRUE(std::ifstream(stateFile()).good());
  EXPECT_EQ(testing_support::ReadBytes(stateFile()), "");
}

// a.upk has a backup and is moved back; added.upk has none and is deleted. With every record
// restored, the saved file has no AppliedList element at all.
TEST_F(RestoreAllTest, BringsBackBackupsDeletesAddedFilesAndDropsTheList) {
  WriteGameFile("a.upk", "swapped a");
  WriteGameFile("a.upk.hzbak", "game a");
  WriteGameFile("added.upk", "from the pack");
  WriteState(AppliedList({"a.upk|added.upk"}), kDownloads);
  StatusWindow window;
  EXPECT_TRUE(manager().RestoreAll(false));
  EXPECT_EQ(window.TakeStatuses(), (Statuses{{0, 4}, {5, 4}, {10, 4}, {100, 4}, {100, 5}}));
  EXPECT_EQ(GameFile("a.upk"), "game a");
  EXPECT_FALSE(GameFileExists("a.upk.hzbak"));
  EXPECT_FALSE(GameFileExists("added.upk"));
  EXPECT_EQ(testing_support::ReadBytes(stateFile()),
            std::string(kDeclaration) + "<CONFIG>\r\n" + kDownloads + "</CONFIG>\r\n");
}

// With the batch flag only the per-file steps 5 through 90 arrive: no {0, 4} start, no closing
// {100, 4} and no final status.
TEST_F(RestoreAllTest, InsideABatchOnlyPerFileProgressIsSent) {
  std::string files;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "f" + std::to_string(i) + ".upk";
    WriteGameFile(name, "swapped");
    WriteGameFile(name + ".hzbak", "game " + std::to_string(i));
    files += (i == 0 ? "" : "|") + name;
  }
  WriteState(AppliedList({files}), kDownloads);
  StatusWindow window;
  manager().RestoreAll(true);
  Statuses expected;
  for (int progress = 5; progress <= 90; progress += 5) {
    expected.emplace_back(progress, 4);
  }
  EXPECT_EQ(window.TakeStatuses(), expected);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(GameFile("f" + std::to_string(i) + ".upk"), "game " + std::to_string(i));
  }
}

// Two records name one file; the second must not delete the file the first already put back.
TEST_F(RestoreAllTest, FileListedByTwoSwapsEndsAsTheGamesOwn) {
  WriteGameFile("shared.upk", "swapped twice");
  WriteGameFile("shared.upk.hzbak", "game shared");
  WriteState(AppliedList({"shared.upk", "shared.upk"}), kDownloads);
  manager().RestoreAll(false);
  EXPECT_EQ(GameFile("shared.upk"), "game shared");
}

// A name climbing out of the cooked folder and an absolute name are both skipped, while the valid
// a.upk in the same record is still restored.
TEST_F(RestoreAllTest, NamesThatLeaveTheGameFolderAreSkipped) {
  testing_support::WriteBytes(home() + "game/outside.upk", "keep me");
  testing_support::WriteBytes(home() + "game/outside.upk.hzbak", "never moved");
  WriteGameFile("a.upk", "swapped");
  WriteGameFile("a.upk.hzbak", "game a");
  WriteState(AppliedList({"../../../../../outside.upk|/etc/hostname|a.upk"}), kDownloads);
  manager().RestoreAll(false);
  EXPECT_EQ(testing_support::ReadBytes(home() + "game/outside.upk"), "keep me");
  EXPECT_EQ(GameFile("a.upk"), "game a");
}

// Unparsable XML leaves every game file alone, the bytes are saved back as read, and the statuses
// still end with {100, 5}.
TEST_F(RestoreAllTest, IllFormedStateFileIsWrittenBackUnchanged) {
  WriteGameFile("a.upk", "swapped");
  const std::string broken =
      std::string(kDeclaration) + "<CONFIG><AppliedList><HZ Files=\"a.upk\">";
  testing_support::WriteBytes(stateFile(), broken);
  StatusWindow window;
  manager().RestoreAll(false);
  EXPECT_EQ(window.TakeStatuses(), (Statuses{{0, 4}, {100, 4}, {100, 5}}));
  EXPECT_EQ(GameFile("a.upk"), "swapped");
  EXPECT_EQ(testing_support::ReadBytes(stateFile()), broken);
}

// Only the game folder and usedcloth.data may remain, so any temporary made while saving must be
// gone afterwards.
TEST_F(RestoreAllTest, SavingLeavesNoTemporaryFileBehind) {
  WriteState(AppliedList({"a.upk"}), kDownloads);
  manager().RestoreAll(false);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(home())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"game", "usedcloth.data"}));
}

// The first record keeps only b.upk, which could not be put back, and the second record is dropped
// because its one file was restored.
TEST_F(RestoreAllTest, RecordsWhoseFilesCouldNotBePutBackAreKeptAndTheRestoreFails) {
  WriteGameFile("a.upk", "swapped a");
  WriteGameFile("a.upk.hzbak", "game a");
  // b.upk cannot take its backup back: a folder with content stands in its place.
  WriteGameFile("b.upk/inside", "in the way");
  WriteGameFile("b.upk.hzbak", "game b");
  WriteState(AppliedList({"a.upk|b.upk", "a.upk"}), kDownloads);
  StatusWindow window;
  EXPECT_FALSE(manager().RestoreAll(false));
  EXPECT_EQ(window.TakeStatuses(), (Statuses{{0, 4}, {5, 4}, {10, 4}, {100, 4}, {100, 6}}));
  EXPECT_EQ(GameFile("a.upk"), "game a");
  EXPECT_EQ(GameFile("b.upk.hzbak"), "game b");
  EXPECT_EQ(testing_support::ReadBytes(stateFile()),
            std::string(kDeclaration) +
                "<CONFIG>\r\n<AppliedList>\r\n<HZ Race=\"r1\" Gender=\"g\" "
                "ClothId=\"1\" FormClothName=\"f\" ToClothName=\"t\" FileNAME=\"p.zip\" "
                "Files=\"b.upk\"/>\r\n</AppliedList>\r\n" +
                kDownloads + "</CONFIG>\r\n");

  // Once the way is clear, the next restore finishes the job.
  std::filesystem::remove_all(cooked() + "b.upk");
  WriteGameFile("b.upk", "swapped b");
  EXPECT_TRUE(manager().RestoreAll(false));
  EXPECT_EQ(GameFile("a.upk"), "game a");
  EXPECT_EQ(GameFile("b.upk"), "game b");
}

// A game path under a missing folder leaves nowhere to restore into, so every record stays and the
// file is unchanged.
TEST_F(RestoreAllTest, MissingGameFolderKeepsEveryRecord) {
  WriteState(AppliedList({"a.upk"}), kDownloads);
  const std::string before = testing_support::ReadBytes(stateFile());
  settings::g_strGamePath = home() + "nowhere/tcls/launcher.exe";
  StatusWindow window;
  EXPECT_FALSE(manager().RestoreAll(false));
  EXPECT_EQ(window.TakeStatuses(), (Statuses{{0, 4}, {100, 4}, {100, 6}}));
  EXPECT_EQ(testing_support::ReadBytes(stateFile()), before);
}

// A folder standing at the state file's path makes the restore fail, and the folder's content
// stays in place.
TEST_F(RestoreAllTest, UnreadableStateFileIsKeptAndTheRestoreFails) {
  testing_support::WriteBytes(stateFile() + "/inside", "kept");
  StatusWindow window;
  EXPECT_FALSE(manager().RestoreAll(false));
  EXPECT_EQ(window.TakeStatuses(), (Statuses{{0, 4}, {100, 4}, {100, 6}}));
  EXPECT_EQ(testing_support::ReadBytes(stateFile() + "/inside"), "kept");
}

}  // namespace
