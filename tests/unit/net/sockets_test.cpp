/*
 * Exercises the platform socket layer: strict dotted-address parsing, name resolution, a refused
 * connect, and a loopback round trip. The round trip covers a large send, a receive time-out, a
 * peer close and an accept time-out. Failures are told apart through GetLastSocketError, compared
 * against the kWsa constants.
 */
#include "platform/sockets.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

TEST(Sockets, DottedAddressesAreTakenAsTheyStand) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t address;
  };
  const Case cases[] = {
      {"127.0.0.1", true, 0x7F000001},
      {"10.1.2.255", true, 0x0A0102FF},
      {"0.0.0.0", true, 0},
      {"256.0.0.1", false, 0},
      {"1.2.3", false, 0},
      {"1.2.3.4.5", false, 0},
      {"1.2.3.4 ", false, 0},
      {"a.b.c.d", false, 0},
      {"", false, 0},
      {"1..2.3", false, 0},
      {"0001.2.3.4", false, 0},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.text);
    uint32_t address = 0;
    EXPECT_EQ(platform::ParseDottedIpv4(item.text, address), item.ok);
    if (item.ok) {
      EXPECT_EQ(address, item.address);
    }
  }
}

TEST(Sockets, NamesResolveToTheirFirstIpv4Address) {
  uint32_t address = 0;
  ASSERT_TRUE(platform::ResolveIpv4("localhost", address));
  // Only the top byte is checked, because localhost may map to any 127.x.y.z address.
  EXPECT_EQ(address >> 24, 127u);
  EXPECT_FALSE(platform::ResolveIpv4("no-such-host.invalid", address));
  EXPECT_EQ(platform::GetLastSocketError(), platform::kWsaHostNotFound);
}

TEST(Sockets, RefusedConnectReportsWinsockNumber) {
  uint16_t port = 0;
  // Port 0 lets the system pick a free port. Closing the listener at once leaves a port nobody
  // listens on, so the connect below is refused.
  platform::SocketHandle listener = platform::ListenOnLoopback(0, port);
  ASSERT_NE(listener, platform::kInvalidSocket);
  platform::CloseSocket(listener);
  platform::SocketHandle socket = platform::CreateStreamSocket();
  ASSERT_NE(socket, platform::kInvalidSocket);
  EXPECT_FALSE(platform::ConnectSocket(socket, 0x7F000001, port, 1000));
  EXPECT_EQ(platform::GetLastSocketError(), platform::kWsaEConnectionRefused);
  platform::CloseSocket(socket);
}

TEST(Sockets, DataRoundTripTimeOutAndClose) {
  uint16_t port = 0;
  platform::SocketHandle listener = platform::ListenOnLoopback(0, port);
  ASSERT_NE(listener, platform::kInvalidSocket);
  platform::SocketHandle client = platform::CreateStreamSocket();
  ASSERT_TRUE(platform::ConnectSocket(client, 0x7F000001, port, 1000));
  platform::SocketHandle server = platform::AcceptConnection(listener, 1000);
  ASSERT_NE(server, platform::kInvalidSocket);

  // A large send has to wait for room while the peer reads.
  std::string payload(4 << 20, 'x');
  std::string received;
  std::thread reader([&] {
    char buffer[65536];
    while (received.size() < payload.size()) {
      int32_t got = platform::ReceiveSome(server, buffer, sizeof buffer, 2000);
      if (got <= 0) {
        break;
      }
      received.append(buffer, static_cast<size_t>(got));
    }
  });
  // SendAll returns the count sent. With a 4 MiB payload it can only finish because the reader
  // thread keeps draining the other end within each 2000 ms wait.
  EXPECT_EQ(platform::SendAll(client, payload.data(), static_cast<int32_t>(payload.size()), 2000),
            static_cast<int32_t>(payload.size()));
  reader.join();
  EXPECT_EQ(received.size(), payload.size());

  char byte = 0;
  // Nothing was ever sent to the client, so a 50 ms receive returns 0 and sets a time-out error.
  EXPECT_EQ(platform::ReceiveSome(client, &byte, 1, 50), 0);
  EXPECT_EQ(platform::GetLastSocketError(), platform::kWsaETimedOut);

  platform::CloseSocket(server);
  // After the peer closes, ReceiveSome also returns 0 but without a time-out error, which is how a
  // caller tells end of stream from silence.
  EXPECT_EQ(platform::ReceiveSome(client, &byte, 1, 1000), 0);
  EXPECT_NE(platform::GetLastSocketError(), platform::kWsaETimedOut);
  platform::CloseSocket(client);

  // With no pending connection, a 20 ms accept gives kInvalidSocket and a time-out error.
  EXPECT_EQ(platform::AcceptConnection(listener, 20), platform::kInvalidSocket);
  EXPECT_EQ(platform::GetLastSocketError(), platform::kWsaETimedOut);
  platform::CloseSocket(listener);
}

}  // namespace
