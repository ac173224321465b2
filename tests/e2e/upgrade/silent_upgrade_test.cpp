// The silent upgrade at start-up, run by a copy of the host in a program folder of its own.

#include <gtest/gtest.h>

#include "platform/shared_memory.h"
#include "upgrade_world.h"

namespace {

using upgrade_world::HostWorld;
using upgrade_world::Md5OfFile;
using upgrade_world::Module;
using upgrade_world::ModuleListText;
using upgrade_world::ReadBytes;
using upgrade_world::WriteBytes;
using upgrade_world::ZipOf;

// Contents of stage()/qelvar_s.backup in the tests that let the stage be installed. In the first
// test, where the marker is absent, the host discards the stage instead.
constexpr const char* kMarker = "[SUpgrade]\r\nKey=1\r\n";

class SilentUpgrade : public HostWorld {
 protected:
  // The staging folder inside the program folder. Every staged file and the marker go below it,
  // and the tests check that a consumed or refused stage leaves none of it behind.
  std::string stage() const { return tool_ + "UpgradeBackup/"; }

  // Stages a file and returns its module entry with the staged file's digest.
  Module Stage(const std::string& folder, const std::string& name, const std::string& bytes,
               bool unzip = false) {
    // A module to be unpacked is written with ".toolsilentupgradeNeedZip" appended, while the
    // returned entry keeps the plain name: the list names "good.zip", but the disk holds
    // "good.zip.toolsilentupgradeNeedZip".
    const std::string path = stage() + folder + name + (unzip ? ".toolsilentupgradeNeedZip" : "");
    WriteBytes(path, bytes);
    // The digest is read back from the staged file itself, so the list matches the stage unless a
    // test overwrites md5 afterwards.
    return {folder, name, Md5OfFile(path), unzip};
  }

  // The list goes to ToolUp.key in the program folder, not into the stage.
  void ListModules(const std::vector<Module>& modules) {
    WriteBytes(tool_ + "ToolUp.key", ModuleListText(modules));
  }

  // Starts the host and lets it reach its window; then closes it the normal way.
  void RunHostOnce(const std::vector<std::string>& arguments = {}) {
    // Counting the "running" lines before the start lets the wait see this host's own line even
    // when an earlier run in the same test already logged one: with 1 line before, the wait ends
    // at 2.
    const std::size_t before = PidsAt("running").size();
    const int pid = StartHost(arguments);
    ASSERT_TRUE(WaitFor([&] { return PidsAt("running").size() > before; }, 30000));
    // Every live host is closed, not only pid, so that no host started by this one outlives the
    // run.
    for (const int running : LiveHosts()) {
      EXPECT_TRUE(CloseHost(running, 10000));
    }
    // Waits on the started pid itself, which may already have ended during the loop.
    EXPECT_TRUE(WaitFor([&] { return !upgrade_world::IsAlive(pid); }, 10000));
  }
};

TEST_F(SilentUpgrade, WithoutTheMarkerTheStageIsThrownAwayAndNothingInstalled) {
  WriteBytes(tool_ + "data/a.txt", "old");
  ListModules({Stage("data/", "a.txt", "new")});
  RunHostOnce();
  EXPECT_EQ(ReadBytes(tool_ + "data/a.txt"), "old");
  EXPECT_FALSE(platform::PathExists(stage()));
}

// The test holds the shared memory object itself; the name and size are passed as they stand.
// While the object is open, the stage survives a start untouched; once it is closed, the next
// start discards the stage, because no marker was written.
TEST_F(SilentUpgrade, UnfinishedStageStaysWhileTheUpdaterHoldsItsSharedMemory) {
  platform::SharedMemory updaterAtWork;
  ASSERT_TRUE(updaterAtWork.CreateOrOpen("__2DFASDF11!!_FILEMAPING_NAME_Vestra",
                                         platform::ObjectScope::User, 105252));
  ListModules({Stage("data/", "a.txt", "new")});
  RunHostOnce();
  EXPECT_EQ(ReadBytes(stage() + "data/a.txt"), "new");
  updaterAtWork.Close();
  RunHostOnce();
  EXPECT_FALSE(platform::PathExists(stage()));
}

TEST_F(SilentUpgrade, ReadyStageWithoutExecutableIsInstalledInPlaceKeepingTheRunBit) {
  WriteBytes(tool_ + "data/a.txt", "old");
  const Module script = Stage("bin/", "helper.sh", "#!/bin/sh\n");
  // The run bit is set after Stage took the digest, which covers only the bytes, so the listed md5
  // still matches.
  chmod((stage() + "bin/helper.sh").c_str(), 0755);
  ListModules({Stage("data/", "a.txt", "new"), script});
  WriteBytes(stage() + "qelvar_s.backup", kMarker);
  RunHostOnce();
  EXPECT_EQ(ReadBytes(tool_ + "data/a.txt"), "new");
  EXPECT_EQ(ReadBytes(tool_ + "bin/helper.sh"), "#!/bin/sh\n");
  EXPECT_TRUE(platform::GetAttributes(tool_ + "bin/helper.sh") != platform::kInvalidAttributes);
  struct stat info {};
  stat((tool_ + "bin/helper.sh").c_str(), &info);
  // All three execute bits (owner, group and other) set by the 0755 above must survive the
  // install.
  EXPECT_EQ(info.st_mode & 0111, 0111u);
  EXPECT_FALSE(platform::PathExists(stage()));
  EXPECT_FALSE(platform::PathExists(tool_ + "qelvar_s.backup"));
  // No temporary ".vestra-new" twin of an installed file is left beside it.
  EXPECT_FALSE(platform::PathExists(tool_ + "data/a.txt.vestra-new"));
}

TEST_F(SilentUpgrade, BusyDestinationIsMovedAsideListedAndGoneAtTheNextStart) {
  ASSERT_TRUE(platform::CreateFolderTree(tool_ + "bin"));
  ASSERT_TRUE(platform::CopyFileKeepingPermissions("/bin/sleep", tool_ + "bin/sleeper"));
  platform::ProcessHandle busy;
  // The copied sleep binary runs from bin/sleeper for 60 seconds, so the destination is in use
  // while the host installs over it.
  ASSERT_TRUE(platform::StartProcess(tool_ + "bin/sleeper", "60", "", false, busy));
  ListModules({Stage("bin/", "sleeper", "new sleeper")});
  WriteBytes(stage() + "qelvar_s.backup", kMarker);
  RunHostOnce();
  EXPECT_EQ(ReadBytes(tool_ + "bin/sleeper"), "new sleeper");
  // The file in use is renamed to ".del" instead of being overwritten, so it keeps the old bytes,
  // and its full path is written to delfileconfig.dat with a trailing newline.
  EXPECT_EQ(ReadBytes(tool_ + "bin/sleeper.del"), ReadBytes("/bin/sleep"));
  EXPECT_EQ(ReadBytes(tool_ + "delfileconfig.dat"), tool_ + "bin/sleeper.del\n");
  // The holder is killed and reaped before the second start, which then removes the listed file
  // and the list itself.
  kill(busy.id(), SIGKILL);
  busy.Wait(10000);

  RunHostOnce();
  EXPECT_FALSE(platform::PathExists(tool_ + "bin/sleeper.del"));
  EXPECT_FALSE(platform::PathExists(tool_ + "delfileconfig.dat"));
  EXPECT_EQ(ReadBytes(tool_ + "bin/sleeper"), "new sleeper");
}

TEST_F(SilentUpgrade, StagedFileWithAnotherDigestThanTheListLetsNothingIn) {
  WriteBytes(tool_ + "data/a.txt", "old a");
  WriteBytes(tool_ + "data/b.txt", "old b");
  Module b = Stage("data/", "b.txt", "tampered b");
  // Only b's listed digest is replaced, so the staged b no longer matches the list. a, whose
  // digest is right, must stay old as well, so the check covers the whole list before any file is
  // installed.
  b.md5 = "0123456789abcdef0123456789abcdef";
  ListModules({Stage("data/", "a.txt", "new a"), b});
  WriteBytes(stage() + "qelvar_s.backup", kMarker);
  RunHostOnce();
  EXPECT_EQ(ReadBytes(tool_ + "data/a.txt"), "old a");
  EXPECT_EQ(ReadBytes(tool_ + "data/b.txt"), "old b");
  EXPECT_FALSE(platform::PathExists(stage()));
}

TEST_F(SilentUpgrade, ZippedModuleIsNotedOnlyWhenEveryEntryWasUnpacked) {
  const Module good =
      Stage("skins/", "good.zip", ZipOf({{"g1.txt", "one"}, {"sub/g2.txt", "two"}}), true);
  const Module broken =
      Stage("skins/", "broken.zip", ZipOf({{"b1.txt", "fine"}, {"../escape.txt", "out"}}), true);
  ListModules({good, broken});
  WriteBytes(stage() + "qelvar_s.backup", kMarker);
  RunHostOnce();
  EXPECT_EQ(ReadBytes(tool_ + "skins/g1.txt"), "one");
  EXPECT_EQ(ReadBytes(tool_ + "skins/sub/g2.txt"), "two");
  EXPECT_EQ(ReadBytes(tool_ + "skins/b1.txt"), "fine");
  EXPECT_FALSE(platform::PathExists(tool_ + "escape.txt"));
  const std::string fmkey = ReadBytes(tool_ + "fmkey");
  // fmkey records an unpacked module as its folder plus name, then "=", then its listed digest.
  EXPECT_NE(fmkey.find("skins/good.zip=" + good.md5), std::string::npos) << fmkey;
  EXPECT_EQ(fmkey.find("broken.zip"), std::string::npos) << fmkey;
}

TEST_F(SilentUpgrade, DeleteListsRemoveOnlyRegularFilesBelowTheProgramFolder) {
  struct Case {
    std::string listed;
    std::string file;  // made before the start
    bool deleted;
  };
  // The cases are a plain path; one ending in a carriage return, which is removed like the plain
  // one; an absolute path outside the program folder; a path that climbs out with ".."; and a
  // folder, whose file inside must stay.
  const Case cases[] = {
      {tool_ + "gone.txt", tool_ + "gone.txt", true},
      {tool_ + "crlf.txt\r", tool_ + "crlf.txt", true},
      {folder_ / "outside.txt", folder_ / "outside.txt", false},
      {tool_ + "../outside2.txt", folder_ / "outside2.txt", false},
      {tool_ + "keptfolder", tool_ + "keptfolder/inner.txt", false},
  };
  std::string list;
  for (const Case& c : cases) {
    WriteBytes(c.file, "x");
    list += c.listed + "\n";
  }
  WriteBytes(tool_ + "ToolDelFile.key", list);
  // The same list is written under both file names, and both files must be gone after the start.
  WriteBytes(tool_ + "delfileconfig.dat", list);
  RunHostOnce({"UnSilent_ToolRunCommand:"});
  for (const Case& c : cases) {
    EXPECT_EQ(!platform::PathExists(c.file), c.deleted) << c.listed;
  }
  EXPECT_FALSE(platform::PathExists(tool_ + "ToolDelFile.key"));
  EXPECT_FALSE(platform::PathExists(tool_ + "delfileconfig.dat"));
}

TEST_F(SilentUpgrade, ProgramFolderElsewhereThanTheExecutableMeansNoSelfUpgrade) {
  // VESTRA_HOME, which the started host inherits, moves the program folder to home. A marked stage
  // is placed both beside the executable and under home.
  const std::string home = folder_ / "home/";
  platform::CreateFolderTree(home);
  setenv("VESTRA_HOME", home.c_str(), 1);
  WriteBytes(tool_ + "data/a.txt", "old");
  ListModules({Stage("data/", "a.txt", "new")});
  WriteBytes(stage() + "qelvar_s.backup", kMarker);
  WriteBytes(home + "UpgradeBackup/qelvar_s.backup", kMarker);
  RunHostOnce();
  // Cleared right after the run, so the variable does not stay in the test process's environment.
  unsetenv("VESTRA_HOME");
  EXPECT_EQ(ReadBytes(tool_ + "data/a.txt"), "old");
  // Both markers remain: neither stage was consumed, and nothing was installed.
  EXPECT_TRUE(platform::PathExists(stage() + "qelvar_s.backup"));
  EXPECT_TRUE(platform::PathExists(home + "UpgradeBackup/qelvar_s.backup"));
}

}  // namespace

// A staged copy installs the stage and starts the tool; when the tool cannot be started it ends,
// and never goes on as the tool from the stage. The control lets the install through and sees
// the tool run.
TEST_F(SilentUpgrade, StagedCopyThatCannotStartTheToolEnds) {
  // The startable pass is the control; the second pass blocks the install.
  for (const bool toolStartable : {true, false}) {
    SCOPED_TRACE(toolStartable ? "tool startable" : "tool not startable");
    // Each pass starts from an empty program folder and log, so the first pass's installed tool
    // and log lines do not count in the second pass.
    platform::DeleteTree(tool_);
    WriteBytes(log_, "");
    ASSERT_TRUE(platform::CreateFolderTree(stage()));
    // The host itself is copied into the stage as the staged copy, which is then started with the
    // tool folder in its argument.
    ASSERT_TRUE(platform::CopyFileKeepingPermissions(VESTRA_UPGRADE_HOST,
                                                     stage() + upgrade_world::kHostName));
    if (!toolStartable) {
      // The install's temporary name is taken by a folder: the tool is never put in place.
      WriteBytes(tool_ + upgrade_world::kHostName + ".vestra-new/inner.txt", "x");
    }
    testing_support::ChildProcess copy;
    ASSERT_TRUE(copy.Start({stage() + upgrade_world::kHostName, "|SilentUpgrade_Tool:" + tool_}));
    ASSERT_TRUE(WaitFor([&] { return !upgrade_world::IsAlive(copy.pid()); }, 15000))
        << ReadBytes(log_);
    // The staged copy exits with 0 in both passes.
    EXPECT_EQ(copy.Wait(), 0);
    if (toolStartable) {
      ASSERT_TRUE(WaitFor([&] { return !LiveHosts().empty(); }, 30000)) << ReadBytes(log_);
      // Only one "running" line is logged here, and it comes from the tool the copy started, not
      // from the copy itself.
      EXPECT_EQ(PidsAt("running"), std::vector<int>{LiveHosts()[0]});
      EXPECT_NE(LiveHosts()[0], copy.pid());
      for (const int running : LiveHosts()) {
        EXPECT_TRUE(CloseHost(running, 10000));
      }
    } else {
      // Because the ".vestra-new" name is taken by a folder, the tool's executable is absent and
      // no host reports running.
      EXPECT_FALSE(platform::PathExists(tool_ + upgrade_world::kHostName));
      EXPECT_FALSE(Logged("running")) << ReadBytes(log_);
    }
  }
}
