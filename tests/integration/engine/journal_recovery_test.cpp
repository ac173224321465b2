#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine_fixture.h"

// A process killed in the middle of an apply or a restore leaves the journal and the game folder
// as they were at that instant. These tests lay out such instants by hand and check that the next
// engine call puts everything where the state file expects it.
namespace {

using engine_testing::EngineTest;
using engine_testing::StatusMessage;
using engine_testing::StatusWindow;
using Statuses = std::vector<StatusMessage>;

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
constexpr const char* kTemporaryName = "usedcloth.data.00000000deadbeef.tmp";

class JournalRecoveryTest : public EngineTest {
 protected:
  void WriteState(const std::string& files) {
    std::string applied;
    if (!files.empty()) {
      applied =
          "<AppliedList>\r\n<HZ Race=\"r\" Gender=\"g\" ClothId=\"1\" FormClothName=\"f\" "
          "ToClothName=\"t\" FileNAME=\"p.zip\" Files=\"" +
          files + "\"/>\r\n</AppliedList>\r\n";
    }
    testing_support::WriteBytes(
        stateFile(), std::string(kDeclaration) + "<CONFIG>\r\n" + applied + "</CONFIG>\r\n");
  }
  // records: "B name" or "A name" lines; complete adds the end line.
  void WriteJournal(const std::string& kind, const std::vector<std::string>& records,
                    bool complete = true) {
    std::string text = "vestra swap journal 1\n" + kind + "\n" + cooked() + "\n" +
                       (kind == "apply" ? kTemporaryName : "") + "\n";
    for (const std::string& record : records) {
      text += record + "\n";
    }
    if (complete) {
      text += "end\n";
    }
    testing_support::WriteBytes(journal(), text);
  }
  std::string journal() const { return home() + "usedcloth.journal"; }
  std::string temporary() const { return home() + kTemporaryName; }
  bool Exists(const std::string& path) const { return std::filesystem::exists(path); }
};

TEST_F(JournalRecoveryTest, UnrecordedApplyIsUndoneByTheNextReport) {
  // Killed after backing up a.upk, extracting it and adding new.upk, before the state save.
  WriteState("");
  WriteGameFile("a.upk", "pack a");
  WriteGameFile("a.upk.hzbak", "game a");
  WriteGameFile("new.upk", "pack new");
  WriteGameFile("b.upk", "game b");  // in the journal, not reached yet
  testing_support::WriteBytes(temporary(), "");
  WriteJournal("apply", {"B a.upk", "A new.upk", "B b.upk"});

  manager().GetCurrentClothesJson();
  EXPECT_EQ(GameFile("a.upk"), "game a");
  EXPECT_FALSE(GameFileExists("a.upk.hzbak"));
  EXPECT_FALSE(GameFileExists("new.upk"));
  EXPECT_EQ(GameFile("b.upk"), "game b");
  EXPECT_FALSE(GameFileExists("b.upk.hzbak"));
  EXPECT_FALSE(Exists(journal()));
  EXPECT_FALSE(Exists(temporary()));
}

TEST_F(JournalRecoveryTest, RecordedApplyIsKept) {
  // Killed after the state temporary was renamed into place, before the journal went.
  WriteState("a.upk|new.upk");
  WriteGameFile("a.upk", "pack a");
  WriteGameFile("a.upk.hzbak", "game a");
  WriteGameFile("new.upk", "pack new");
  WriteJournal("apply", {"B a.upk", "A new.upk"});

  manager().GetCurrentClothesJson();
  EXPECT_EQ(GameFile("a.upk"), "pack a");
  EXPECT_EQ(GameFile("a.upk.hzbak"), "game a");
  EXPECT_EQ(GameFile("new.upk"), "pack new");
  EXPECT_FALSE(Exists(journal()));

  manager().RestoreAll(false);
  EXPECT_EQ(GameFile("a.upk"), "game a");
  EXPECT_FALSE(GameFileExists("new.upk"));
}

TEST_F(JournalRecoveryTest, InterruptedSameBodyUndoGivesTheListedFileItsBackupAgain) {
  // The state still lists a.upk for the earlier swap, whose undo had already put it back.
  WriteState("a.upk");
  WriteGameFile("a.upk", "game a");
  testing_support::WriteBytes(temporary(), "");
  WriteJournal("apply", {"B a.upk"});

  StatusWindow window;
  EXPECT_TRUE(manager().RestoreAll(false));
  EXPECT_EQ(GameFile("a.upk"), "game a");
  EXPECT_FALSE(GameFileExists("a.upk.hzbak"));
  EXPECT_EQ(window.TakeStatuses(), (Statuses{{0, 4}, {5, 4}, {100, 4}, {100, 5}}));
}

TEST_F(JournalRecoveryTest, InterruptedRestoreIsFinishedWithoutDeletingAnOriginal) {
  // a.upk was put back already, b.upk not yet; added.upk is a file the pack added.
  WriteState("a.upk|b.upk|added.upk");
  WriteGameFile("a.upk", "game a");
  WriteGameFile("b.upk", "pack b");
  WriteGameFile("b.upk.hzbak", "game b");
  WriteGameFile("added.upk", "pack added");
  WriteJournal("restore", {"B a.upk", "B b.upk", "A added.upk"});

  StatusWindow window;
  EXPECT_TRUE(manager().RestoreAll(false));
  EXPECT_EQ(GameFile("a.upk"), "game a");
  EXPECT_EQ(GameFile("b.upk"), "game b");
  EXPECT_FALSE(GameFileExists("b.upk.hzbak"));
  EXPECT_FALSE(GameFileExists("added.upk"));
  EXPECT_EQ(testing_support::ReadBytes(stateFile()),
            std::string(kDeclaration) + "<CONFIG>\r\n</CONFIG>\r\n");
  EXPECT_FALSE(Exists(journal()));
}

TEST_F(JournalRecoveryTest, JournalCutShortChangesNothing) {
  // Its writer died before the first change: the listed names must not be acted on.
  WriteState("");
  WriteGameFile("a.upk", "game a");
  WriteGameFile("a.upk.hzbak", "a stale backup");
  WriteGameFile("new.upk", "not the pack's");
  WriteJournal("apply", {"B a.upk", "A new.upk"}, false);

  manager().GetCurrentClothesJson();
  EXPECT_EQ(GameFile("a.upk"), "game a");
  EXPECT_EQ(GameFile("a.upk.hzbak"), "a stale backup");
  EXPECT_EQ(GameFile("new.upk"), "not the pack's");
  EXPECT_FALSE(Exists(journal()));
}

}  // namespace
