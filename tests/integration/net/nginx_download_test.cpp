/*
 * Runs CHttpDownload against a real local web server started by NginxPeer. It checks whole
 * downloads, up-to-date detection, forced refetches, resuming a cancelled download with a Range
 * request, and following redirects directly and through an HTTP proxy. Each test writes pattern
 * bytes into the server root, downloads into a TempFolder and compares the bytes read back.
 * QuickDownload shortens the timeouts so a stalled request fails quickly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/http_download.h"
#include "platform/file_time.h"
#include "platform/files.h"
#include "support/net_peers.h"
#include "support/temp_folder.h"
#include "unit/net/download_runner.h"

namespace {

using net_testing::NginxPeer;
using net_testing::PatternBytes;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// Short connect, receive and send timeouts, and no pause between blocks, so each download against
// the local server finishes fast and a hang fails soon.
struct QuickDownload : CHttpDownload {
  QuickDownload() {
    m_connectTimeout = 1000;
    m_receiveTimeout = 2000;
    m_sendTimeout = 2000;
    m_blockPause = 0;
  }
};

// Last write time of path in Unix seconds, for comparing with m_lastModified; a failed read is
// flagged by the EXPECT but a value is still returned.
int64_t LastWriteSeconds(const std::string& path) {
  platform::FileTime time = 0;
  EXPECT_TRUE(platform::GetLastWriteTime(path, time));
  return platform::UnixTimeFromFileTime(time);
}

TEST(NginxDownload, WholeFileThenUpToDateThenForced) {
  NginxPeer nginx;
  ASSERT_TRUE(nginx.started());
  const std::string content = PatternBytes(300 * 1024 + 17);
  WriteBytes(nginx.root() + "pack one.zip", content);
  TempFolder folder;
  const std::string target = folder / "pack.zip";

  QuickDownload download;
  ASSERT_EQ(download.Download(nginx.url("pack one.zip"), 0, target), CHttpDownload::kComplete);
  EXPECT_EQ(ReadBytes(target), content);
  // A finished download leaves no ".down" part file; the resume test below shows that file holds
  // the data of an unfinished one.
  EXPECT_FALSE(platform::PathExists(target + ".down"));
  // The target takes the server's Last-Modified as its write time, which is what lets the next
  // call report kUpToDate.
  EXPECT_EQ(LastWriteSeconds(target), download.m_lastModified);

  // Size and Last-Modified match: nothing is read or written.
  EXPECT_EQ(download.Download(nginx.url("pack one.zip"), 0, target), CHttpDownload::kUpToDate);
  EXPECT_FALSE(platform::PathExists(target + ".down"));

  // A local file of another size is fetched again; force fetches even an unchanged one.
  WriteBytes(target, "stale");
  // Restoring the old time leaves only the size differing, so the refetch shows a size mismatch
  // alone is enough.
  platform::SetLastWriteTime(target, platform::FileTimeFromUnixTime(download.m_lastModified));
  EXPECT_EQ(download.Download(nginx.url("pack one.zip"), 0, target), CHttpDownload::kComplete);
  EXPECT_EQ(ReadBytes(target), content);
  // The second argument 1 forces a fetch although size and time now match again.
  EXPECT_EQ(download.Download(nginx.url("pack one.zip"), 1, target), CHttpDownload::kComplete);
  EXPECT_EQ(ReadBytes(target), content);

  // The server answers a missing file with 404, which must end as kFatalResponse rather than a
  // retryable result.
  EXPECT_EQ(download.Download(nginx.url("missing.zip"), 0, folder / "missing.zip"),
            CHttpDownload::kFatalResponse);
}

TEST(NginxDownload, InterruptedDownloadResumesWithRange) {
  NginxPeer nginx;
  ASSERT_TRUE(nginx.started());
  const std::string content = PatternBytes(200 * 1024 + 5);
  WriteBytes(nginx.root() + "big.bin", content);
  TempFolder folder;
  const std::string target = folder / "big.bin";

  QuickDownload download;
  std::vector<net_testing::SeenProgress> seen;
  // The callback sets m_cancel once 50 KiB are reported done; the download stops some time after
  // that, so the part file is at least 50 KiB but shorter than the whole file.
  int first = net_testing::RunWithProgressWindow(download, nginx.url("big.bin"), 0, target, seen,
                                                 [&](const DownloadProgress& progress) {
                                                   if (progress.doneSize >= 50 * 1024) {
                                                     download.m_cancel = 1;
                                                   }
                                                 });
  ASSERT_EQ(first, CHttpDownload::kCancelled);
  int64_t partSize = platform::GetFileSize(target + ".down");
  ASSERT_GE(partSize, 50 * 1024);
  ASSERT_LT(partSize, static_cast<int64_t>(content.size()));
  // A cancelled download leaves only the ".down" part, never the target itself.
  EXPECT_FALSE(platform::PathExists(target));

  // Cleared so seen[0] is the first report of the resumed run.
  seen.clear();
  ASSERT_EQ(net_testing::RunWithProgressWindow(download, nginx.url("big.bin"), 0, target, seen),
            CHttpDownload::kComplete);
  EXPECT_EQ(ReadBytes(target), content);
  ASSERT_GE(seen.size(), 3u);
  // The first reports already count the resumed part.
  EXPECT_EQ(seen[0].doneSize, partSize);
  EXPECT_EQ(seen[0].totalSize, static_cast<int32_t>(content.size()));
  // Set to 1 by a download that continued from a part file.
  EXPECT_EQ(download.m_resuming, 1);
}

TEST(NginxDownload, RedirectsDirectAndThroughAnHttpProxy) {
  // absolute_redirect off keeps a path-only Location as nginx was told to write it.
  NginxPeer origin(
      "absolute_redirect off;\n"
      "location = /path-only.bin { return 302 /moved/file.bin; }\n"
      "location = /upper-case.bin { return 302 \"HTTP://127.0.0.1:$server_port/moved/file.bin\"; }"
      "\nlocation = /relative/start.bin { return 302 ../moved/file.bin; }");
  ASSERT_TRUE(origin.started());
  NginxPeer proxy("location / { proxy_pass http://127.0.0.1:" + std::to_string(origin.port()) +
                  "; }");
  ASSERT_TRUE(proxy.started());
  const std::string content = PatternBytes(30000);
  WriteBytes(origin.root() + "moved/file.bin", content);

  // The origin answers each start path with 302: a path-only Location, an absolute one with an
  // upper-case scheme, and a relative one resolved against /relative/. All of them lead to
  // /moved/file.bin.
  struct Case {
    const char* name;
    const char* path;
    bool throughProxy;
  };
  const Case cases[] = {
      {"path-only, direct", "path-only.bin", false},
      {"path-only, through the proxy", "path-only.bin", true},
      {"upper-case scheme, direct", "upper-case.bin", false},
      {"upper-case scheme, through the proxy", "upper-case.bin", true},
      {"relative, through the proxy", "relative/start.bin", true},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    TempFolder folder;
    QuickDownload download;
    if (item.throughProxy) {
      // Type 1 selects an HTTP proxy; the proxy peer is a web server that passes every request on
      // to the origin.
      download.m_proxyType = 1;
      download.m_proxyHost = "127.0.0.1";
      download.m_proxyPort = proxy.port();
    }
    EXPECT_EQ(download.Download(origin.url(item.path), 0, folder / "file.bin"),
              CHttpDownload::kComplete);
    EXPECT_EQ(ReadBytes(folder / "file.bin"), content);
    // m_path holds the path of the last request after redirects, so every case must end at
    // /moved/file.bin.
    EXPECT_EQ(download.m_path, "/moved/file.bin");
  }
}

}  // namespace
