/*
 * Checks that a signal stops vestra-cli without leaving the game folder half-changed. SilentServer
 * accepts a connection and never answers, so with both download addresses pointing at it an apply
 * hangs in its first download. The CLI runs as a Peer so that the test can signal it while it
 * works, then reads its log and compares the game folder with gameBefore(). The restore test
 * builds thousands of swapped files, freezes and resumes the restore with SIGSTOP and SIGCONT
 * until it is partway through, and queues two stop signals. A second restore must then bring back
 * every original byte.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <string>

#include "cli_world.h"

namespace {

using cli_testing::CliRun;
using cli_testing::CliWorldTest;
using cli_testing::Peer;
using cli_testing::SnapshotOf;

// A loopback server that takes connections and never answers, so that a download hangs until it
// is cancelled.
class SilentServer {
 public:
  // Binds to loopback with port 0 so the kernel picks a free port, and getsockname reads that port
  // back. If any step fails, port_ stays 0, which is what the tests assert against.
  SilentServer() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 4) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  // Closing the accepted connection is what finally ends the CLI's hanging request from the server
  // side, if it is still waiting.
  ~SilentServer() {
    if (connection_ >= 0) close(connection_);
    if (listener_ >= 0) close(listener_);
  }
  // Copying is deleted because two copies would close the same descriptors twice.
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  // 0 means the constructor failed to set up the listener.
  int port() const { return port_; }
  // Waits for the first connection; false when none came in time.
  bool AwaitConnection(int timeoutMilliseconds) {
    // A readable listening socket means a connection is waiting, so accept does not block. A
    // timeout, an error or a poll result other than 1 all return false.
    pollfd poller{listener_, POLLIN, 0};
    if (poll(&poller, 1, timeoutMilliseconds) != 1) {
      return false;
    }
    // The accepted socket is kept open but never read or written, so the client waits for a reply
    // that never comes.
    connection_ = accept(listener_, nullptr, nullptr);
    return connection_ >= 0;
  }

 private:
  // -1 marks a descriptor that is not open, so the destructor closes only the ones that were
  // opened.
  int listener_ = -1;
  int connection_ = -1;
  int port_ = 0;
};

using CliInterruptionTest = CliWorldTest;

TEST_F(CliInterruptionTest, CtrlCStopsTheDownloadAndNoFurtherRequestStarts) {
  SilentServer silent;
  ASSERT_NE(silent.port(), 0);
  // Both the main and the fallback address point at the silent server, so the fallback cannot
  // rescue the first download.
  const std::string hanging = "http://127.0.0.1:" + std::to_string(silent.port()) + "/";
  Peer cli;
  // WorldOptions already holds --download-base and --fallback-base, and the options added after
  // them must take effect, or the test would download from the real server.
  ASSERT_TRUE(cli.Start(
      Concat({VESTRA_CLI_PROGRAM},
             Concat(WorldOptions(),
                    {"--download-base", hanging, "--fallback-base", hanging, "apply", request()})),
      scratch("cli.err"), SanitizerEnvironment()));
  // The first connection shows the first pack download has started. 20 s allows for a slow start
  // under the sanitizers.
  ASSERT_TRUE(silent.AwaitConnection(20000)) << "the first pack was never asked for";

  // After the interrupt, the log must name request 1 as failed and request 3 as never started,
  // which shows no new request began once the signal arrived.
  EXPECT_EQ(cli.Interrupt(), 1);
  const std::string err = testing_support::ReadBytes(scratch("cli.err"));
  EXPECT_NE(err.find("request 1 of 3 (renzu_nan_0101.zip) failed"), std::string::npos) << err;
  EXPECT_NE(err.find("request 3 of 3 (renzu_nv_0303.zip) failed: not started"), std::string::npos)
      << err;
  EXPECT_NE(err.find("vestra-cli: interrupted"), std::string::npos) << err;
  // No pack ever arrived, so nothing in the game folder may have been touched.
  EXPECT_TRUE(SnapshotOf(gameFolder()) == gameBefore());
}

TEST_F(CliInterruptionTest, TermAndHangUpStopAnApplyLikeCtrlC) {
  // Each signal gets its own silent server and its own log, named after the signal number, so one
  // round's output cannot satisfy the next round's checks.
  for (const int signalNumber : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signalNumber);
    SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    const std::string hanging = "http://127.0.0.1:" + std::to_string(silent.port()) + "/";
    const std::string log = scratch("cli-" + std::to_string(signalNumber) + ".err");
    Peer cli;
    ASSERT_TRUE(
        cli.Start(Concat({VESTRA_CLI_PROGRAM},
                         Concat(WorldOptions(), {"--download-base", hanging, "--fallback-base",
                                                 hanging, "apply", request()})),
                  log, SanitizerEnvironment()));
    ASSERT_TRUE(silent.AwaitConnection(20000)) << "the first pack was never asked for";
    EXPECT_EQ(cli.Interrupt(signalNumber), 1);
    const std::string err = testing_support::ReadBytes(log);
    EXPECT_NE(err.find("request 3 of 3 (renzu_nv_0303.zip) failed: not started"), std::string::npos)
        << err;
    EXPECT_NE(err.find("vestra-cli: interrupted"), std::string::npos) << err;
    EXPECT_TRUE(SnapshotOf(gameFolder()) == gameBefore());
  }
}

TEST_F(CliInterruptionTest, SecondSignalDuringRestoreIsAsSafeAsTheFirst) {
  // Thousands of swapped files, so that the restore is still busy when the signals come.
  constexpr int kFiles = 3000;
  // Builds the Files attribute, for example "many_0.upk|many_1.upk|…", with no separator before
  // the first name.
  std::string files;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "many_" + std::to_string(i) + ".upk";
    testing_support::WriteBytes(cooked() + name, "game " + std::to_string(i));
    files += (i == 0 ? "" : "|") + name;
  }
  // The snapshot holds each many_i.upk with its text "game i". Every follow-up restore must return
  // the folder to exactly this state.
  const cli_testing::FolderSnapshot original = SnapshotOf(gameFolder());
  const std::string journal = home() + "usedcloth.journal";
  // Sets up what an apply would leave behind: each file is renamed to its .hzbak backup, "swapped"
  // is written in its place, and usedcloth.data gets one HZ entry that lists all 3000 names.
  const auto swapAll = [&] {
    for (int i = 0; i < kFiles; ++i) {
      const std::string name = cooked() + "many_" + std::to_string(i) + ".upk";
      std::filesystem::rename(name, name + ".hzbak");
      testing_support::WriteBytes(name, "swapped");
    }
    testing_support::WriteBytes(
        home() + "usedcloth.data",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CONFIG>\r\n<AppliedList>\r\n<HZ "
        "Race=\"r\" Gender=\"g\" ClothId=\"1\" FormClothName=\"f\" ToClothName=\"t\" "
        "FileNAME=\"p.zip\" Files=\"" +
            files + "\"/>\r\n</AppliedList>\r\n</CONFIG>\r\n");
  };

  // Counts the backups still in CookedPC: 3000 before the restore moves any file back, 0 once it
  // has moved them all.
  const auto backupsLeft = [&] {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(cooked())) {
      count += entry.path().extension() == ".hzbak" ? 1 : 0;
    }
    return count;
  };
  // A busy machine may let the restore finish before it is caught; then it is tried again.
  bool killedMidway = false;
  // Makes up to 8 attempts and stops at the first one caught midway. Each attempt swaps again,
  // because the previous attempt's follow-up restore put the originals back.
  for (int attempt = 0; attempt < 8 && !killedMidway; ++attempt) {
    // Each attempt starts from a freshly swapped folder and a newly written usedcloth.data.
    swapAll();
    Peer cli;
    ASSERT_TRUE(cli.Start(Concat({VESTRA_CLI_PROGRAM}, Concat(WorldOptions(), {"restore"})),
                          scratch("restore.err"), SanitizerEnvironment()));
    // Lowest priority for the restore, so that on a busy machine this test still sees it work.
    setpriority(PRIO_PROCESS, static_cast<id_t>(cli.pid()), 19);
    // The journal appears right before the first file goes home; the restore is held there
    // while both signals are queued, so that they land one after the other in its middle.
    for (int wait = 0; wait < 5000000 && !std::filesystem::exists(journal); ++wait) {
    }
    // Freezes the restore as soon as the journal is seen, or when the busy wait runs out.
    ASSERT_TRUE(cli.Signal(SIGSTOP));
    // Stepped on until some files, not all, have gone home.
    int left = backupsLeft();
    // Each step lets the restore run about 300 µs and then freezes it again, for at most 2000
    // steps, until at least one backup has gone.
    for (int step = 0; step < 2000 && left == kFiles; ++step) {
      cli.Signal(SIGCONT);
      usleep(300);
      cli.Signal(SIGSTOP);
      left = backupsLeft();
    }
    // For example, 2987 backups left counts as under way. 0 means the restore finished before it
    // was caught, and 3000 means no file has moved yet.
    const bool underWay = left > 0 && left < kFiles;
    if (underWay) {
      // Both signals are sent while the process is stopped, so they are queued and arrive back to
      // back once SIGCONT resumes it.
      ASSERT_TRUE(cli.Signal(SIGINT));
      ASSERT_TRUE(cli.Signal(SIGTERM));
    }
    ASSERT_TRUE(cli.Signal(SIGCONT));
    // A Wait result of -1, together with underWay, counts as the restore being stopped midway by
    // the signals.
    killedMidway = cli.Wait() == -1 && underWay;

    // Whatever the first restore left behind, a second restore must finish the work and return the
    // folder to the original.
    const CliRun again = Cli({"restore"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(SnapshotOf(gameFolder()) == original) << "the game folder differs";
  }
  EXPECT_TRUE(killedMidway) << "the second signal never came while the restore ran";
}

}  // namespace
