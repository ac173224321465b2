// The whole self-upgrade: check, module sync and hand-off in the running host, staging by the
// reference updater, restart, install through the staged copy and the tool started again; the
// refusals of the hand-off; and the single instance around it.

#include <gtest/gtest.h>

#include <chrono>

#include "platform/shared_memory.h"
#include "support/service_peer.h"
#include "upgrade_world.h"

namespace {

using upgrade_world::HostWorld;
using upgrade_world::IsAlive;
using upgrade_world::Md5OfFile;
using upgrade_world::Module;
using upgrade_world::ModuleListText;
using upgrade_world::ReadBytes;
using upgrade_world::WriteBytes;
using upgrade_world::ZipOf;

constexpr const char* kMappingName = "__2DFASDF11!!_FILEMAPING_NAME_Vestra";

class UpgradeCycle : public HostWorld {
 protected:
  void SetUp() override {
    HostWorld::SetUp();
    ASSERT_TRUE(server_.started());
    setenv("VESTRA_SERVICE_URL", server_.serviceUrl().c_str(), 1);
    WriteBytes(tool_ + "data/a.txt", "old a");
    WriteBytes(tool_ + "data/kept.txt", "kept");
    // The new host: the same program with bytes after its end, so that its digest differs.
    newHost_ = ReadBytes(VESTRA_UPGRADE_HOST) + "new build";
    WriteBytes(modules_ + upgrade_world::kHostName, newHost_);
    WriteBytes(modules_ + "data/a.txt", "new a");
    WriteBytes(modules_ + "skins/pack.zip", ZipOf({{"p1.txt", "one"}, {"deep/p2.txt", "two"}}));
    WriteBytes(www_ + "tool/ToolUpdater.exe", ReadBytes(VESTRA_UPDATER_PROGRAM));
    WriteList(false);
    WriteService("{md5:tool/ToolUpdater.exe}");
  }

  // The new host is announced only where a test needs it: the downloader is paced, and the
  // host is large.
  void WriteList(bool withNewHost) {
    std::vector<Module> modules = {
        {"data/", "a.txt", Md5OfFile(modules_ + "data/a.txt")},
        {"data/", "kept.txt", Md5OfFile(tool_ + "data/kept.txt")},
        {"skins/", "pack.zip", Md5OfFile(modules_ + "skins/pack.zip"), true},
    };
    if (withNewHost) {
      modules.push_back(
          {"", upgrade_world::kHostName, Md5OfFile(modules_ + upgrade_world::kHostName)});
    }
    WriteBytes(www_ + "tool/ToolUp.key", ModuleListText(modules));
  }

  void WriteService(const std::string& updaterMd5) {
    WriteBytes(www_ + "version-service.ini",
               "[Vestra]\nServiceKey = !tRw$8{}';/,27-qe)(*5^<?kz~mN][&\n"
               "ModuleListCfgFileURL = {base}tool/ToolUp.key\n"
               "ModuleListCfgFileMD5 = {md5:tool/ToolUp.key}\n"
               "UpdateExeURL = {base}tool/ToolUpdater.exe\n"
               "UpdateExeMD5 = " +
                   updaterMd5 +
                   "\n"
                   "ModuleFileDownBaseURL = {base}tool/modules/\n");
  }

  // The first host runs and its check finds the changes; the test then waits for stage.
  int StartFirstHost() {
    const int pid = StartHost();
    EXPECT_TRUE(WaitFor([&] { return !PidsAt("running").empty(); }, 30000));
    return pid;
  }

  // Promptly: a close while the worker waits must not wait for the worker's limits.
  void ExpectPromptNormalClose(int pid) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(CloseHost(pid, 5000));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(PidsAt("close 0").size(), 1u);
  }

  void ExpectOldModules() {
    EXPECT_EQ(ReadBytes(tool_ + "data/a.txt"), "old a");
    EXPECT_EQ(ReadBytes(tool_ + upgrade_world::kHostName), ReadBytes(VESTRA_UPGRADE_HOST));
    EXPECT_FALSE(platform::PathExists(tool_ + "skins"));
  }

  std::string www_ = folder_ / "www/";
  std::string modules_ = www_ + "tool/modules/";
  std::string newHost_;
  testing_support::ServicePeer server_{www_};
};

TEST_F(UpgradeCycle, ChangedModulesAreStagedInstalledAndTheNewToolRuns) {
  WriteList(true);
  const int first = StartFirstHost();
  ASSERT_TRUE(WaitFor([&] { return Logged("close 1"); }, 60000)) << ReadBytes(log_);
  EXPECT_TRUE(WaitFor([&] { return !IsAlive(first); }, 10000));
  // The first host, the restarted tool that starts the staged copy, the staged copy, and the
  // tool it starts: four starts, and the last one runs.
  ASSERT_TRUE(
      WaitFor([&] { return PidsAt("start").size() >= 4 && LiveHosts().size() == 1; }, 60000))
      << ReadBytes(log_);
  EXPECT_TRUE(Logged("updater signalled"));
  EXPECT_TRUE(Logged("updater restarted"));
  const std::vector<int> live = LiveHosts();
  ASSERT_EQ(live.size(), 1u);
  EXPECT_NE(live[0], first);

  EXPECT_EQ(ReadBytes(tool_ + "data/a.txt"), "new a");
  EXPECT_EQ(ReadBytes(tool_ + "data/kept.txt"), "kept");
  EXPECT_EQ(ReadBytes(tool_ + "skins/p1.txt"), "one");
  EXPECT_EQ(ReadBytes(tool_ + "skins/deep/p2.txt"), "two");
  EXPECT_EQ(ReadBytes(tool_ + upgrade_world::kHostName), newHost_);
  EXPECT_EQ(ReadBytes("/proc/" + std::to_string(live[0]) + "/exe"), newHost_)
      << "the running tool is not the new executable";
  EXPECT_NE(
      ReadBytes(tool_ + "fmkey").find("skins/pack.zip=" + Md5OfFile(modules_ + "skins/pack.zip")),
      std::string::npos);
  // The last start threw the consumed stage away.
  EXPECT_TRUE(WaitFor([&] { return !platform::PathExists(tool_ + "UpgradeBackup"); }, 10000));
  EXPECT_FALSE(platform::PathExists(tool_ + "qelvar_s.backup"));

  // Nothing is left to do: the new tool's own check hands nothing off and it closes normally.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(PidsAt("updater start").size(), 1u);
  ExpectPromptNormalClose(live[0]);
}

TEST_F(UpgradeCycle, UpdaterWithAnotherDigestIsNeverStarted) {
  // A larger updater keeps the paced fetch going for seconds, so that its partial twin is seen;
  // the finished file lives only for the moment its digest is compared.
  WriteBytes(www_ + "tool/ToolUpdater.exe",
             ReadBytes(VESTRA_UPDATER_PROGRAM) + std::string(std::size_t{4} << 20, '\0'));
  WriteService("0123456789ABCDEF0123456789ABCDEF");
  const int host = StartFirstHost();
  // The fetch beside the old file begins, and is thrown away once its digest is seen.
  const std::string fetched = tool_ + "ToolUpdater.exe.download";
  ASSERT_TRUE(WaitFor([&] { return platform::PathExists(fetched + ".down"); }, 60000));
  ASSERT_TRUE(WaitFor(
      [&] { return !platform::PathExists(fetched + ".down") && !platform::PathExists(fetched); },
      60000));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_FALSE(Logged("updater start"));
  EXPECT_FALSE(platform::PathExists(tool_ + "ToolUpdater.exe"));
  EXPECT_FALSE(platform::PathExists(tool_ + "ToolUpdater.exe.download"));
  EXPECT_TRUE(IsAlive(host));
  ExpectPromptNormalClose(host);
  ExpectOldModules();
}

TEST_F(UpgradeCycle, ClosingWhileTheUpdaterIsFetchedEndsPromptly) {
  // A large updater keeps the fetch going well past the close, also in an optimised build whose
  // updater would otherwise arrive within a second and hand off before the close is sent.
  WriteBytes(www_ + "tool/ToolUpdater.exe",
             ReadBytes(VESTRA_UPDATER_PROGRAM) + std::string(std::size_t{96} << 20, '\0'));
  const int host = StartFirstHost();
  // The downloader's partial twin: the fetch has begun and has not ended.
  ASSERT_TRUE(WaitFor([&] { return platform::PathExists(tool_ + "ToolUpdater.exe.download.down"); },
                      60000));
  ExpectPromptNormalClose(host);
  EXPECT_FALSE(Logged("close 1"));
}

TEST_F(UpgradeCycle, UpdaterThatNeverSignalsLeavesTheToolClosable) {
  setenv("VESTRA_UPDATER_FAULT", "never-signal", 1);
  const int host = StartFirstHost();
  ASSERT_TRUE(WaitFor([&] { return Logged("updater staged"); }, 60000)) << ReadBytes(log_);
  EXPECT_FALSE(Logged("close 1"));
  ExpectPromptNormalClose(host);
}

TEST_F(UpgradeCycle, LiveSmallerSharedMemoryIsNotWrittenAndNoUpdaterStarts) {
  platform::SharedMemory squatter;
  ASSERT_TRUE(squatter.CreateOrOpen(kMappingName, platform::ObjectScope::User, 4096));
  const int host = StartFirstHost();
  // The fetched updater is in place, so the hand-off was reached and refused there.
  ASSERT_TRUE(WaitFor([&] { return platform::PathExists(tool_ + "ToolUpdater.exe"); }, 60000));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_FALSE(Logged("updater start"));
  EXPECT_EQ(std::string(static_cast<const char*>(squatter.data()), 4096), std::string(4096, '\0'));
  ExpectPromptNormalClose(host);
}

TEST_F(UpgradeCycle, StaleSmallerSharedMemoryOfAKilledHolderIsMadeAnew) {
  setenv("VESTRA_UPDATER_FAULT", "stop-after-staging", 1);
  // What a crashed holder leaves: the object with nobody holding it.
  const std::string stale = "/dev/shm/" +
                            platform::ObjectNamespacePrefix(platform::ObjectScope::User) + "m." +
                            kMappingName;
  WriteBytes(stale, std::string(100, 'x'));
  const int host = StartFirstHost();
  EXPECT_TRUE(WaitFor([&] { return Logged("updater staged"); }, 60000)) << ReadBytes(log_);
  ExpectPromptNormalClose(host);
}

TEST_F(UpgradeCycle, TruncatedModuleOnTheServerInstallsNothing) {
  // The list still announces the whole file.
  const std::string list = ReadBytes(www_ + "tool/ToolUp.key");
  WriteBytes(modules_ + "data/a.txt", "ne");
  const int host = StartFirstHost();
  ASSERT_TRUE(WaitFor([&] { return Logged("updater failed"); }, 60000)) << ReadBytes(log_);
  EXPECT_FALSE(platform::PathExists(tool_ + "UpgradeBackup"));
  EXPECT_FALSE(Logged("close 1"));
  ExpectPromptNormalClose(host);
  ExpectOldModules();
  EXPECT_EQ(ReadBytes(www_ + "tool/ToolUp.key"), list);
}

class SingleInstance : public HostWorld {};

TEST_F(SingleInstance, SecondStartEndsAtOnceAndLeavesTheFirst) {
  const int first = StartHost();
  ASSERT_TRUE(WaitForLiveHosts(1, 30000));
  const auto second = testing_support::RunProgram({tool_ + upgrade_world::kHostName});
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(PidsAt("start").size(), 2u);
  EXPECT_EQ(PidsAt("running").size(), 1u);
  EXPECT_TRUE(IsAlive(first));
  EXPECT_TRUE(CloseHost(first, 5000));
}

TEST_F(SingleInstance, FirstInstanceKilledOutrightDoesNotBlockTheNextStart) {
  const int first = StartHost();
  ASSERT_TRUE(WaitForLiveHosts(1, 30000));
  kill(first, SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return !IsAlive(first); }, 10000));
  const int next = StartHost();
  ASSERT_TRUE(WaitFor([&] { return PidsAt("running").size() == 2; }, 30000));
  EXPECT_TRUE(IsAlive(next));
  EXPECT_TRUE(CloseHost(next, 5000));
}

}  // namespace
