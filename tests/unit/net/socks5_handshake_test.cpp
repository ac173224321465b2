/*
 * Runs CHttpDownload against a scripted SOCKS 5 proxy. Each handler reads the three-byte greeting
 * and answers with the case's method. On method 0 it reads a CONNECT of the expected length and
 * replies with a status and bound address. On status 0 it serves a two-byte HTTP body. The test
 * checks the greeting, the CONNECT bytes and, on success, the downloaded file.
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

// The exact protocol cases a real proxy does not show: a host name handed to the proxy, the
// bound address forms of the reply, and refusals.
TEST(Socks5Handshake, ScriptedProxyCases) {
  struct Case {
    const char* name;
    std::string host;
    char method;        // chosen by the proxy
    std::string reply;  // connect reply after version, status and reserved byte
    char status;
    std::string connectTail;  // expected request after "\x05\x01\x00"
    int result;
  };
  // 8081 in network order, the port every expected CONNECT ends with.
  const std::string port8081("\x1f\x91", 2);
  // Address type 1 is four IPv4 bytes and type 4 is sixteen IPv6 bytes. Type 3 is a name after its
  // length byte: 0x15 is the 21 characters of "files.example.invalid". Each reply then ends in two
  // port bytes, so reading it whole depends on the type.
  const Case cases[] = {
      {"name to the proxy, bound IPv4", "files.example.invalid", 0,
       std::string("\x01\x0a\x00\x00\x01\x12\x34", 7), 0,
       std::string("\x03\x15", 2) + "files.example.invalid" + port8081, CHttpDownload::kComplete},
      {"bound name", "127.0.0.1", 0, std::string("\x03\x03xyz\x12\x34", 7), 0,
       std::string("\x01\x7f\x00\x00\x01", 5) + port8081, CHttpDownload::kComplete},
      {"bound IPv6", "127.0.0.1", 0, "\x04" + std::string(16, '\x01') + "\x12\x34", 0,
       std::string("\x01\x7f\x00\x00\x01", 5) + port8081, CHttpDownload::kComplete},
      {"connect refused", "127.0.0.1", 0, std::string("\x01\x00\x00\x00\x00\x00\x00", 7), 5,
       std::string("\x01\x7f\x00\x00\x01", 5) + port8081, CHttpDownload::kRetryFailed},
      {"no acceptable method", "127.0.0.1", '\xff', "", 0, "", CHttpDownload::kRetryFailed},
      {"login chosen but not offered", "127.0.0.1", 2, "", 0, "", CHttpDownload::kRetryFailed},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    std::string greeting;
    std::string connect;
    ScriptedServer proxy([&](ScriptedConnection& connection, int) {
      // The expected greeting offers only method 0, since no user is set. So a proxy choosing 2
      // (login) picks a method never offered, and the download must fail.
      greeting = connection.ReadExactly(3);
      connection.Send(std::string("\x05", 1) + item.method);
      if (item.method != 0) {
        return;
      }
      // Reads only the expected CONNECT length: "\x05\x01\x00" plus the case's tail.
      connect = connection.ReadExactly(3 + item.connectTail.size());
      connection.Send(std::string("\x05", 1) + item.status + '\0' + item.reply);
      if (item.status != 0) {
        return;
      }
      connection.ReadRequest();
      connection.Send(Response("HTTP/1.1 200 OK", "Content-Length: 2\r\n") + "ok");
    });
    TempFolder folder;
    CHttpDownload download;
    download.m_receiveTimeout = 1000;
    download.m_blockPause = 0;
    download.m_proxyType = 5;
    download.m_proxyHost = "127.0.0.1";
    download.m_proxyPort = proxy.port();
    EXPECT_EQ(download.Download("http://" + item.host + ":8081/s5", 0, folder / "s5"), item.result);
    EXPECT_EQ(greeting, std::string("\x05\x01\x00", 3));
    if (item.method == 0) {
      EXPECT_EQ(connect, std::string("\x05\x01\x00", 3) + item.connectTail);
    }
    if (item.result == CHttpDownload::kComplete) {
      EXPECT_EQ(ReadBytes(folder / "s5"), "ok");
    }
  }
}

}  // namespace
