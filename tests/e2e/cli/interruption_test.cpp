#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "cli_world.h"

namespace {

using cli_testing::CliWorldTest;
using cli_testing::Peer;
using cli_testing::SnapshotOf;

// A loopback server that takes connections and never answers, so that a download hangs until it
// is cancelled.
class SilentServer {
 public:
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
  ~SilentServer() {
    if (connection_ >= 0) close(connection_);
    if (listener_ >= 0) close(listener_);
  }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;

  int port() const { return port_; }
  // Waits for the first connection; false when none came in time.
  bool AwaitConnection(int timeoutMilliseconds) {
    pollfd poller{listener_, POLLIN, 0};
    if (poll(&poller, 1, timeoutMilliseconds) != 1) {
      return false;
    }
    connection_ = accept(listener_, nullptr, nullptr);
    return connection_ >= 0;
  }

 private:
  int listener_ = -1;
  int connection_ = -1;
  int port_ = 0;
};

using CliInterruptionTest = CliWorldTest;

TEST_F(CliInterruptionTest, CtrlCStopsTheDownloadAndNoFurtherRequestStarts) {
  SilentServer silent;
  ASSERT_NE(silent.port(), 0);
  const std::string hanging = "http://127.0.0.1:" + std::to_string(silent.port()) + "/";
  Peer cli;
  ASSERT_TRUE(cli.Start(
      Concat({VESTRA_CLI_PROGRAM},
             Concat(WorldOptions(),
                    {"--download-base", hanging, "--fallback-base", hanging, "apply", request()})),
      scratch("cli.err"), SanitizerEnvironment()));
  ASSERT_TRUE(silent.AwaitConnection(20000)) << "the first pack was never asked for";

  EXPECT_EQ(cli.Interrupt(), 1);
  const std::string err = testing_support::ReadBytes(scratch("cli.err"));
  EXPECT_NE(err.find("request 1 of 3 (renzu_nan_0101.zip) failed"), std::string::npos) << err;
  EXPECT_NE(err.find("request 3 of 3 (renzu_nv_0303.zip) failed: not started"), std::string::npos)
      << err;
  EXPECT_NE(err.find("vestra-cli: interrupted"), std::string::npos) << err;
  EXPECT_TRUE(SnapshotOf(gameFolder()) == gameBefore());
}

}  // namespace
