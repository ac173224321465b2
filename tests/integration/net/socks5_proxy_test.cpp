/*
 * Downloads one file from a local web server through a SOCKS5 proxy started by MicrosocksPeer,
 * once per case. The cases cover a plain connection, a target given by host name, a login, a wrong
 * password and a login the proxy demands but is not offered. The proxy gets the credentials it
 * requires; the downloader always sends the same user name and varies only the password and
 * whether it logs in.
 */
#include <gtest/gtest.h>

#include <string>

#include "net/http_download.h"
#include "support/net_peers.h"
#include "support/temp_folder.h"

namespace {

using net_testing::MicrosocksPeer;
using net_testing::NginxPeer;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

TEST(Socks5Proxy, DownloadsThroughMicrosocksWithAndWithoutLogin) {
  NginxPeer nginx;
  ASSERT_TRUE(nginx.started());
  const std::string content = net_testing::PatternBytes(40000);
  WriteBytes(nginx.root() + "via.bin", content);

  struct Case {
    const char* name;
    std::string proxyUser;  // what microsocks demands
    std::string proxyPassword;
    bool sendLogin;        // m_proxyAuth
    std::string password;  // what the downloader sends
    std::string host;
    int result;
  };
  const Case cases[] = {
      {"no login", "", "", false, "", "127.0.0.1", CHttpDownload::kComplete},
      {"no login, host name", "", "", false, "", "localhost", CHttpDownload::kComplete},
      {"login", "alice", "secret", true, "secret", "127.0.0.1", CHttpDownload::kComplete},
      {"wrong password", "alice", "secret", true, "wrong", "127.0.0.1",
       CHttpDownload::kRetryFailed},
      {"login demanded but not offered", "alice", "secret", false, "", "127.0.0.1",
       CHttpDownload::kRetryFailed},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    MicrosocksPeer proxy(item.proxyUser, item.proxyPassword);
    ASSERT_TRUE(proxy.started());
    TempFolder folder;
    CHttpDownload download;
    download.m_receiveTimeout = 2000;
    download.m_blockPause = 0;
    // Type 5 selects a SOCKS5 proxy.
    download.m_proxyType = 5;
    download.m_proxyHost = "127.0.0.1";
    download.m_proxyPort = proxy.port();
    download.m_proxyAuth = item.sendLogin ? 1 : 0;
    // Always the user name the proxy demands, so the "wrong password" case differs from "login"
    // only in the password.
    download.m_proxyUser = "alice";
    download.m_proxyPassword = item.password;
    std::string url = "http://" + item.host + ":" + std::to_string(nginx.port()) + "/via.bin";
    // A login the proxy refuses ends as kRetryFailed, not as a fatal result.
    EXPECT_EQ(download.Download(url, 0, folder / "via.bin"), item.result);
    // Bytes are compared only where the download is expected to finish.
    if (item.result == CHttpDownload::kComplete) {
      EXPECT_EQ(ReadBytes(folder / "via.bin"), content);
    }
  }
}

}  // namespace
