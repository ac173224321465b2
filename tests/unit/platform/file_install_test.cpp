// POSIX only (not built for Windows): it checks permission bits and the image of a running
// program, which Windows does not have in this form.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// Masking st_mode with 07777 drops the file type bits, so the result compares directly with values
// such as 0751.
mode_t PermissionsOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

TEST(CopyFileKeepingPermissions, KeepsTheRunBitAndRefusesAnExistingTarget) {
  TempFolder folder;
  WriteBytes(folder / "tool", "#!/bin/sh\n");
  // 0751 is set with chmod so the copy must carry these exact bits, run bits included, rather than
  // a default.
  chmod((folder / "tool").c_str(), 0751);
  ASSERT_TRUE(platform::CopyFileKeepingPermissions(folder / "tool", folder / "copy"));
  EXPECT_EQ(ReadBytes(folder / "copy"), "#!/bin/sh\n");
  EXPECT_EQ(PermissionsOf(folder / "copy"), 0751u);

  WriteBytes(folder / "kept", "old");
  // An existing target is refused with file exists and its bytes stay as they were; a missing
  // source gives file not found.
  EXPECT_FALSE(platform::CopyFileKeepingPermissions(folder / "tool", folder / "kept"));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileExists);
  EXPECT_EQ(ReadBytes(folder / "kept"), "old");
  EXPECT_FALSE(platform::CopyFileKeepingPermissions(folder / "missing", folder / "new"));
  EXPECT_EQ(platform::GetLastError(), platform::kErrorFileNotFound);
}

TEST(MarkRunnable, GivesTheRunBitToWhoeverMayRead) {
  TempFolder folder;
  WriteBytes(folder / "fetched", "#!/bin/sh\n");
  chmod((folder / "fetched").c_str(), 0640);
  ASSERT_TRUE(platform::MarkRunnable(folder / "fetched"));
  // 0640 becomes 0750: each class that may read (owner and group) gains the run bit, and others,
  // with no read bit, gain nothing.
  EXPECT_EQ(PermissionsOf(folder / "fetched"), 0750u);
  EXPECT_FALSE(platform::MarkRunnable(folder / "missing"));
}

TEST(IsFileInUse, TrueOnlyForTheImageOfARunningProgram) {
  TempFolder folder;
  // The sleep program is copied so the test has an image of its own to start; before it is started
  // the copy is not in use.
  ASSERT_TRUE(platform::CopyFileKeepingPermissions("/bin/sleep", folder / "sleeper"));
  EXPECT_FALSE(platform::IsFileInUse(folder / "sleeper"));
  platform::ProcessHandle running;
  ASSERT_TRUE(platform::StartProcess(folder / "sleeper", "30", "", false, running));
  EXPECT_TRUE(platform::IsFileInUse(folder / "sleeper"));
  // Killing the process and waiting for it lets the image stop being in use before the final
  // check.
  kill(running.id(), SIGKILL);
  running.Wait(20000);
  EXPECT_FALSE(platform::IsFileInUse(folder / "sleeper"));
}

TEST(GetExecutableFolder, IgnoresVestraHome) {
  // With VESTRA_HOME set, GetProgramFolder follows it with a trailing slash, while
  // GetExecutableFolder still gives the folder of the test program, whose file name is
  // platform_file_install.
  setenv("VESTRA_HOME", "/somewhere/else", 1);
  const std::string folder = platform::GetExecutableFolder();
  EXPECT_EQ(platform::GetProgramFolder(), "/somewhere/else/");
  EXPECT_EQ(folder + "platform_file_install", platform::GetProgramFileName());
  // Unset again so later tests see no override.
  unsetenv("VESTRA_HOME");
}

}  // namespace
