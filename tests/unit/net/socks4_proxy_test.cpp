/*
 * Drives CHttpDownload through a scripted SOCKS 4 proxy and checks the exact CONNECT bytes it
 * sends. The handler reads the CONNECT and answers with a status byte. On grant (90) it reads the
 * HTTP request and serves a three-byte body. The test compares the recorded CONNECT, the
 * downloaded file and the start of the HTTP request.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/http_download.h"
#include "support/temp_folder.h"
#include "unit/net/scripted_server.h"

namespace {

using net_testing::Response;
using net_testing::ScriptedConnection;
using net_testing::ScriptedServer;
using testing_support::ReadBytes;
using testing_support::TempFolder;

// Reads a SOCKS 4 CONNECT (with the 4A host name when the address is 0.0.0.x).
std::string ReadSocks4Request(ScriptedConnection& connection) {
  // The fixed part is version, command, two port bytes and four address bytes; the zero-terminated
  // user ID follows.
  std::string request = connection.ReadExactly(8);
  // Reads one byte at a time so nothing past the terminator is consumed, stopping at the zero byte
  // or when no byte arrives.
  auto readToZero = [&] {
    for (std::string byte = connection.ReadExactly(1); !byte.empty();
         byte = connection.ReadExactly(1)) {
      request += byte;
      if (byte[0] == '\0') {
        break;
      }
    }
  };
  readToZero();
  // Three zero bytes at offsets 4 to 6 mark a 0.0.0.x address, whose CONNECT carries a
  // zero-terminated host name after the user ID.
  if (request.size() >= 8 && request.substr(4, 3) == std::string(3, '\0')) {
    readToZero();
  }
  return request;
}

TEST(Socks4Proxy, SendsTheConnectRequestThenTheHttpRequest) {
  struct Case {
    const char* name;
    int32_t type;
    std::string host;
    std::string expectedConnect;  // after version, command and port
    char status;
    int result;
  };
  const Case cases[] = {
      {"socks4 with an address", 3, "127.0.0.1", std::string("\x7f\x00\x00\x01", 4) + "uid" + '\0',
       90, CHttpDownload::kComplete},
      {"socks4a with a resolvable name", 4, "localhost",
       std::string("\x7f\x00\x00\x01", 4) + "uid" + '\0', 90, CHttpDownload::kComplete},
      {"socks4a hands the name to the proxy", 4, "files.example.invalid",
       std::string("\x00\x00\x00\x01", 4) + "uid" + '\0' + "files.example.invalid" + '\0', 90,
       CHttpDownload::kComplete},
      {"refused by the proxy", 3, "127.0.0.1", std::string("\x7f\x00\x00\x01", 4) + "uid" + '\0',
       91, CHttpDownload::kRetryFailed},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    std::string connect;
    ScriptedServer proxy([&](ScriptedConnection& connection, int) {
      connect = ReadSocks4Request(connection);
      // The reply is eight bytes: a zero byte, the status, then six zero bytes in place of port
      // and address. 90 grants and 91 refuses.
      connection.Send(std::string("\x00", 1) + item.status + std::string(6, '\0'));
      if (item.status != 90) {
        return;
      }
      connection.ReadRequest();
      connection.Send(Response("HTTP/1.1 200 OK", "Content-Length: 3\r\n") + "abc");
    });
    TempFolder folder;
    CHttpDownload download;
    download.m_receiveTimeout = 1000;
    download.m_blockPause = 0;
    download.m_proxyType = item.type;
    download.m_proxyHost = "127.0.0.1";
    download.m_proxyPort = proxy.port();
    download.m_proxyUser = "uid";
    download.m_proxyPassword = "never sent";
    EXPECT_EQ(download.Download("http://" + item.host + ":8081/s4.bin", 0, folder / "s4.bin"),
              item.result);
    // After version 4 and command 1, the bytes 0x1f 0x91 are port 8081 in network order.
    EXPECT_EQ(connect, std::string("\x04\x01\x1f\x91", 4) + item.expectedConnect);
    if (item.result == CHttpDownload::kComplete) {
      EXPECT_EQ(ReadBytes(folder / "s4.bin"), "abc");
      ASSERT_EQ(proxy.requests().size(), 1u);
      EXPECT_EQ(proxy.requests()[0].substr(0, 24), "GET /s4.bin HTTP/1.1\r\nAc");
    }
  }
}

TEST(Socks4Proxy, SocksFourNeedsALocalName) {
  ScriptedServer proxy([](ScriptedConnection&, int) {});
  TempFolder folder;
  CHttpDownload download;
  // Type 3 carries only an address, so a name that does not resolve ends the download with
  // kRetryFailed.
  download.m_proxyType = 3;
  download.m_proxyHost = "127.0.0.1";
  download.m_proxyPort = proxy.port();
  EXPECT_EQ(download.Download("http://files.example.invalid/x", 0, folder / "x"),
            CHttpDownload::kRetryFailed);
  EXPECT_EQ(proxy.requests().size(), 0u);
}

}  // namespace
