/*
 * Integration tests of StartProgram, using a fake xdg-open placed first on PATH that appends its
 * arguments to record.txt. A .dat file the system can run is started in place. One it cannot run
 * is copied to an .exe beside it and handed to xdg-open. A missing file starts nothing. SetUp
 * changes PATH for the whole process, and TearDown restores it.
 */
#include "upgrade/start_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// xdg-open stands in for the shell's open of a file the system cannot run itself.
class StartProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each line written starts with "opened", so the record tells a shell open apart from a direct
    // start, which writes "direct".
    WriteBytes(folder_ / "bin/xdg-open", "#!/bin/sh\necho \"opened $*\" >> '" + record_ + "'\n");
    chmod((folder_ / "bin/xdg-open").c_str(), 0755);
    oldPath_ = std::getenv("PATH");
    setenv("PATH", (folder_ / "bin:" + oldPath_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

  TempFolder folder_;
  std::string record_ = folder_ / "record.txt";
  std::string oldPath_;
};

TEST_F(StartProgramTest, DatFileTheSystemRunsStartsDirectlyWithoutACopy) {
  WriteBytes(folder_ / "ToolUpdater.dat", "#!/bin/sh\necho \"direct $*\" >> '" + record_ + "'\n");
  chmod((folder_ / "ToolUpdater.dat").c_str(), 0755);
  platform::ProcessHandle process;
  ASSERT_TRUE(upgrade::StartProgram(folder_ / "ToolUpdater.dat", "|name", process));
  ASSERT_EQ(process.Wait(20000), platform::WaitResult::Signaled);
  EXPECT_EQ(ReadBytes(record_), "direct |name\n");
  EXPECT_FALSE(platform::PathExists(folder_ / "ToolUpdater.exe"));
}

// The folder is itself named cache.dat, so only the final .dat may be replaced. The copy must be
// cache.dat/ToolUpdater.exe, and no cache.exe may appear.
TEST_F(StartProgramTest, DatFileThatCannotRunIsCopiedToExeOnlyAtTheEndOfThePath) {
  WriteBytes(folder_ / "cache.dat/ToolUpdater.dat", "not a program");
  platform::ProcessHandle process;
  ASSERT_TRUE(upgrade::StartProgram(folder_ / "cache.dat/ToolUpdater.dat", "|name", process));
  ASSERT_EQ(process.Wait(20000), platform::WaitResult::Signaled);
  EXPECT_EQ(ReadBytes(folder_ / "cache.dat/ToolUpdater.exe"), "not a program");
  EXPECT_FALSE(platform::PathExists(folder_ / "cache.exe"));
  EXPECT_EQ(ReadBytes(record_), "opened " + (folder_ / "cache.dat/ToolUpdater.exe") + " |name\n");
}

TEST_F(StartProgramTest, MissingProgramStartsNothing) {
  platform::ProcessHandle process;
  // absent.exe does not exist, so StartProgram returns false and the handle stays invalid.
  EXPECT_FALSE(upgrade::StartProgram(folder_ / "absent.exe", "", process));
  EXPECT_FALSE(process.IsValid());
}

}  // namespace
