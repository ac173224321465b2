// POSIX only (not built for Windows): a full disk is made with a POSIX file-size limit
// (RLIMIT_FSIZE), which Windows lacks.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/state_files.h"
#include "engine/state_lock.h"
#include "engine_fixture.h"

// How the state file is written: a new file renamed over the old one, under one lock, with
// temporaries that no other save shares and none left behind by a killed process.
namespace {

using engine_testing::EngineTest;

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
constexpr const char* kOlderEntry =
    "<CONFIG>\r\n<AppliedList>\r\n<HZ Race=\"r\" Gender=\"G\" ClothId=\"7\" ClothName=\"old\" "
    "FileNAME=\"p.zip\" Files=\"a.upk\"/>\r\n</AppliedList>\r\n</CONFIG>\r\n";

using StateFileTest = EngineTest;

TEST_F(StateFileTest, SaveReplacesTheFileInsteadOfWritingIntoIt) {
  const std::string before = std::string(kDeclaration) + kOlderEntry;
  testing_support::WriteBytes(stateFile(), before);
  const std::string link = home() + "hard-link";
  ASSERT_EQ(::link(stateFile().c_str(), link.c_str()), 0);
  manager().RestoreAll(false);
  EXPECT_EQ(testing_support::ReadBytes(link), before);
  EXPECT_EQ(testing_support::ReadBytes(stateFile()),
            std::string(kDeclaration) + "<CONFIG>\r\n</CONFIG>\r\n");
}

TEST_F(StateFileTest, SaveThatFailsHalfWayLeavesTheOldFileWhole) {
  // The state file holds many swaps; a child process may write only 64 bytes.
  std::string applied;
  for (int i = 0; i < 200; ++i) {
    applied += "<HZ Race=\"r" + std::to_string(i) +
               "\" Gender=\"g\" ClothId=\"1\" FormClothName=\"f\" ToClothName=\"t\" "
               "FileNAME=\"p.zip\" Files=\"\"/>\r\n";
  }
  const std::string before =
      std::string(kDeclaration) +
      "<CONFIG>\r\n<AppliedList>\r\n<HZ Race=\"x\" Gender=\"G\" ClothId=\"7\" "
      "ClothName=\"old\" FileNAME=\"p.zip\" Files=\"a.upk\"/>\r\n" +
      applied + "</AppliedList>\r\n</CONFIG>\r\n";
  testing_support::WriteBytes(stateFile(), before);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{64, 64};
    setrlimit(RLIMIT_FSIZE, &limit);
    // The report converts the older entry and saves.
    engine::ClothManager::Instance().GetCurrentClothesJson();
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(testing_support::ReadBytes(stateFile()), before);
  // Control: without the limit the same save does change the file.
  manager().GetCurrentClothesJson();
  EXPECT_NE(testing_support::ReadBytes(stateFile()), before);
}

TEST_F(StateFileTest, TemporaryNamesNeverRepeat) {
  std::set<std::string> names;
  for (int i = 0; i < 1000; ++i) {
    names.insert(engine::MakeStateTemporaryPath());
  }
  EXPECT_EQ(names.size(), 1000u);
}

TEST_F(StateFileTest, TemporariesLeftByAKilledSaveAreRemoved) {
  testing_support::WriteBytes(stateFile(), std::string(kDeclaration) + "<CONFIG/>\r\n");
  const std::vector<std::string> stale = {"usedcloth.data.1234567.tmp",
                                          "usedcloth.data.00ff00ff00ff00ff.tmp"};
  for (const std::string& name : stale) {
    testing_support::WriteBytes(home() + name, "half a state file");
  }
  testing_support::WriteBytes(home() + "usedcloth.data.bak", "the user's own copy");
  manager().RestoreAll(false);
  for (const std::string& name : stale) {
    EXPECT_FALSE(std::filesystem::exists(home() + name)) << name;
  }
  EXPECT_EQ(testing_support::ReadBytes(home() + "usedcloth.data.bak"), "the user's own copy");
}

TEST_F(StateFileTest, ReportWhileAWorkerHoldsTheLockReadsButDoesNotWrite) {
  const std::string before = std::string(kDeclaration) + kOlderEntry;
  testing_support::WriteBytes(stateFile(), before);
  {
    std::lock_guard<std::mutex> worker(engine::StateFileMutex());
    const std::string reply = manager().GetCurrentClothesJson();
    EXPECT_NE(reply.find("\"ToClothName\":\"old\""), std::string::npos) << reply;
    EXPECT_EQ(testing_support::ReadBytes(stateFile()), before);
  }
  manager().GetCurrentClothesJson();
  EXPECT_NE(testing_support::ReadBytes(stateFile()).find("ToClothName=\"old\""), std::string::npos);
}

}  // namespace
