/*
 * Exercises CHttpDownload end to end against a ScriptedServer, which answers each numbered
 * connection with a scripted reply and records every request it read. Each test builds a
 * QuickDownload and points it at the server's loopback port. It then calls Download with a target
 * inside a fresh TempFolder and checks the returned code, the recorded requests, the target and
 * its ".down" part file. The body lands in the part file before the target is replaced, so the
 * resume and cancel tests seed or inspect that file directly. Progress tests go through
 * RunWithProgressWindow, which runs Download on a worker thread and records each progress message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/base64.h"
#include "net/http_date.h"
#include "net/http_download.h"
#include "support/temp_folder.h"
#include "unit/net/download_runner.h"
#include "unit/net/scripted_server.h"

namespace {

using net_testing::Response;
using net_testing::ScriptedConnection;
using net_testing::ScriptedServer;
using testing_support::ReadBytes;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// Builds a complete 200 answer whose Content-Length equals the body's size, so Ok("hello")
// declares 5 and then sends those five bytes.
std::string Ok(std::string_view body) {
  return Response("HTTP/1.1 200 OK", "Content-Length: " + std::to_string(body.size()) + "\r\n") +
         std::string(body);
}

// A downloader with short time-outs so that failures show quickly.
struct QuickDownload : CHttpDownload {
  // Also sets m_blockPause to 0; every other member keeps the CHttpDownload default.
  QuickDownload() {
    m_connectTimeout = 1000;
    m_receiveTimeout = 1000;
    m_sendTimeout = 1000;
    m_blockPause = 0;
  }
};

// Returns the request line. A request with no CRLF comes back whole, since find yields npos and
// substr then keeps everything.
std::string RequestLine(const std::string& request) {
  return request.substr(0, request.find("\r\n"));
}

// Matches only an open-ended range on a line of its own. The leading CRLF keeps it off the request
// line, and the trailing CRLF rejects a range with an end such as bytes=8-19.
bool HasRange(const std::string& request, int32_t from) {
  return request.find("\r\nRange: bytes=" + std::to_string(from) + "-\r\n") != std::string::npos;
}

TEST(DownloadRequest, BuildsTheRequestBytesInOrder) {
  struct Case {
    const char* name;
    std::function<void(CHttpDownload&, uint16_t port)> configure;
    std::string url;
    std::string expected;
  };
  // Headers every request shares, in the exact order the download writes them. Host carries no
  // port, even when the URL names one.
  const std::string tail =
      "Accept: */*\r\nCache-Control: no-cache\r\nConnection: Keep-Alive\r\nHost: localhost\r\n"
      "Pragma: no-cache\r\nUser-Agent: HttpDownload/2.0\r\n\r\n";
  // The direct case expects the space escaped as %20. Through a proxy, the request line carries
  // the full URL with the space as given.
  const Case cases[] = {
      {"direct, path with a space", [](CHttpDownload&, uint16_t) {}, "http://localhost:%/p q",
       "GET /p%20q HTTP/1.1\r\n" + tail},
      {"basic authorization",
       [](CHttpDownload& d, uint16_t) {
         d.m_useAuth = 1;
         d.m_authUser = "user";
         d.m_authPassword = "pass";
       },
       "http://localhost:%/a/b.zip",
       "GET /a/b.zip HTTP/1.1\r\nAuthorization: Basic dXNlcjpwYXNz\r\n" + tail},
      {"http proxy with its own login",
       [](CHttpDownload& d, uint16_t port) {
         // The proxy is the scripted server itself, so the request reaches it and nothing is sent
         // to port 8080 named in the URL.
         d.m_proxyType = 1;
         d.m_proxyHost = "127.0.0.1";
         d.m_proxyPort = port;
         // The proxy login goes out as Proxy-Authorization, and the expected bytes encode it with
         // the same Base64Encode.
         d.m_proxyAuth = 1;
         d.m_proxyUser = "px";
         d.m_proxyPassword = "pw";
       },
       "http://localhost:8080/p q",
       "GET http://localhost:8080/p q HTTP/1.1\r\nProxy-Authorization: Basic " +
           Base64Encode("px:pw") + "\r\n" + tail},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    ScriptedServer server([](ScriptedConnection& connection, int) {
      connection.ReadRequest();
      connection.Send(Ok("hello"));
    });
    TempFolder folder;
    QuickDownload download;
    // configure gets the port so the proxy case can aim at the server. The URL's % is then swapped
    // for that port, and URLs without % stay as they are.
    item.configure(download, server.port());
    std::string url = item.url;
    if (size_t mark = url.find('%'); mark != std::string::npos) {
      url.replace(mark, 1, std::to_string(server.port()));
    }
    EXPECT_EQ(download.Download(url, 0, folder / "f.bin"), CHttpDownload::kComplete);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0], item.expected);
    EXPECT_EQ(ReadBytes(folder / "f.bin"), "hello");
    // A finished download leaves no ".down" part file beside the target.
    EXPECT_FALSE(platform::PathExists(folder / "f.bin.down"));
  }
}

// No server runs here. Port 1 only gives the URLs a valid form, so each code below comes without
// any HTTP answer.
TEST(DownloadResult, ReportsBadArgumentsBeforeConnecting) {
  TempFolder folder;
  QuickDownload download;
  EXPECT_EQ(download.Download("  \t", 0, folder / "f"), CHttpDownload::kEmptyUrl);
  EXPECT_EQ(download.Download("example.com", 0, folder / "f"), CHttpDownload::kBadUrl);
  EXPECT_EQ(download.Download("http://127.0.0.1:1/x", 0, " "), CHttpDownload::kEmptyLocalPath);
  // Proxy type 2 alone turns the same otherwise valid call into kFatalResponse.
  download.m_proxyType = 2;
  EXPECT_EQ(download.Download("http://127.0.0.1:1/x", 0, folder / "f"),
            CHttpDownload::kFatalResponse);
}

// Each connection gets the same answer, and requests counts how many connections the download
// opened. Neither the target nor the part may remain afterwards.
TEST(DownloadResult, FatalAndEmptyAnswers) {
  struct Case {
    const char* name;
    std::string answer;
    bool existingPart;
    int result;
    size_t requests;
  };
  // Content-Length 0 is the only answer here that yields kEmptyBody. A missing reason phrase, a
  // missing length and a negative length are all fatal.
  const Case cases[] = {
      {"status without reason phrase", "HTTP/1.1 200\r\nContent-Length: 3\r\n\r\nabc", false,
       CHttpDownload::kFatalResponse, 1},
      {"no content length", Response("HTTP/1.1 200 OK") + "abc", false,
       CHttpDownload::kFatalResponse, 1},
      {"content length zero", Response("HTTP/1.1 200 OK", "Content-Length: 0\r\n"), false,
       CHttpDownload::kEmptyBody, 1},
      {"negative content length", Response("HTTP/1.1 200 OK", "Content-Length: -3\r\n"), false,
       CHttpDownload::kFatalResponse, 1},
      {"not found", Response("HTTP/1.1 404 Not Found", "Content-Length: 3\r\n") + "abc", false,
       CHttpDownload::kFatalResponse, 1},
      // The part is deleted and the file asked for once more from the start.
      {"not found with a part", Response("HTTP/1.1 404 Not Found", "Content-Length: 3\r\n") + "abc",
       true, CHttpDownload::kFatalResponse, 2},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    ScriptedServer server([&](ScriptedConnection& connection, int) {
      connection.ReadRequest();
      connection.Send(item.answer);
    });
    TempFolder folder;
    // A four-byte part makes the first request resume from byte 4, as checked below.
    if (item.existingPart) {
      WriteBytes(folder / "f.bin.down", "part");
    }
    QuickDownload download;
    EXPECT_EQ(download.Download(server.url("/f.bin"), 0, folder / "f.bin"), item.result);
    EXPECT_EQ(server.requests().size(), item.requests);
    EXPECT_FALSE(platform::PathExists(folder / "f.bin.down"));
    EXPECT_FALSE(platform::PathExists(folder / "f.bin"));
    if (item.existingPart) {
      EXPECT_TRUE(HasRange(server.requests()[0], 4));
    }
  }
}

TEST(DownloadRetry, ServerErrorsInEachRetryMode) {
  struct Case {
    const char* name;
    int32_t mode;
    uint32_t maxRetries;
    int failures;  // answers of 500 before a good one
    bool existingPart;
    int result;
    size_t requests;
  };
  // Worked counts: mode 1 with max 2 sends the first request plus three retries, 4 in all. With 3
  // failures, that fourth answer is the good one. Mode 2 with 5 failures ends on request 6.
  const Case cases[] = {
      {"mode 0", 0, 0, 100, false, CHttpDownload::kRetryFailed, 1},
      {"mode 0 with a part: once more from zero", 0, 0, 100, true, CHttpDownload::kRetryFailed, 2},
      {"mode 1 uses max + 1 retries", 1, 2, 100, false, CHttpDownload::kRetriesUsedUp, 4},
      {"mode 1 recovers", 1, 2, 3, false, CHttpDownload::kComplete, 4},
      {"mode 2 retries until it works", 2, 0, 5, false, CHttpDownload::kComplete, 6},
      {"unknown mode", 7, 0, 100, false, CHttpDownload::kBadRetryMode, 1},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    ScriptedServer server([&](ScriptedConnection& connection, int index) {
      connection.ReadRequest();
      // index numbers connections from 0, so failures 3 sends 500 to connections 0, 1 and 2 and
      // the body to connection 3.
      connection.Send(index < item.failures
                          ? Response("HTTP/1.1 500 Internal Server Error", "Content-Length: 0\r\n")
                          : Ok("data"));
    });
    TempFolder folder;
    // A two-byte part turns mode 0's single request into two: the part is dropped and the file
    // asked for once more from zero.
    if (item.existingPart) {
      WriteBytes(folder / "f.down", "pa");
    }
    QuickDownload download;
    download.m_retryMode = item.mode;
    download.m_maxRetries = item.maxRetries;
    download.m_retryDelay = 1;
    EXPECT_EQ(download.Download(server.url("/f"), 0, folder / "f"), item.result);
    EXPECT_EQ(server.requests().size(), item.requests);
    if (item.result == CHttpDownload::kComplete) {
      EXPECT_EQ(ReadBytes(folder / "f"), "data");
    }
    if (item.existingPart) {
      EXPECT_FALSE(platform::PathExists(folder / "f.down"));
    }
  }
}

TEST(DownloadRetry, RefusedConnectionIsRetryable) {
  // Listening on port 0 picks a free port. Closing the listener at once leaves a port that refuses
  // connections.
  uint16_t port = 0;
  platform::SocketHandle listener = platform::ListenOnLoopback(0, port);
  platform::CloseSocket(listener);
  TempFolder folder;
  QuickDownload download;
  // A refused connection ends in kRetryFailed, the same code a 500 answer gets in mode 0 above.
  EXPECT_EQ(download.Download("http://127.0.0.1:" + std::to_string(port) + "/f", 0, folder / "f"),
            CHttpDownload::kRetryFailed);
}

TEST(DownloadRedirect, FollowsEachFormToTheNewPath) {
  struct Case {
    const char* name;
    std::string location;  // % stands for the server's port
    std::string secondRequestLine;
  };
  // From /a/b/c the base directory is /a/b/, so "../Up.bin" climbs to /a/ and gives /a/Up.bin.
  // Backslashes become slashes.
  const Case cases[] = {
      {"absolute", "http://127.0.0.1:%/other/New.bin", "GET /other/New.bin HTTP/1.1"},
      {"leading slash", "/root/Slash.bin", "GET /root/Slash.bin HTTP/1.1"},
      {"parent", "../Up.bin", "GET /a/Up.bin HTTP/1.1"},
      {"backslashes", "\\back\\Slashed.bin", "GET /back/Slashed.bin HTTP/1.1"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    // location is filled in after the server starts, because the absolute form needs its port. The
    // handler reads it only when the first connection arrives during Download.
    std::string location;
    ScriptedServer server([&](ScriptedConnection& connection, int index) {
      connection.ReadRequest();
      connection.Send(index == 0 ? Response("HTTP/1.1 302 Found",
                                            "Location: " + location + "\r\nContent-Length: 0\r\n")
                                 : Ok("moved"));
    });
    location = item.location;
    if (size_t mark = location.find('%'); mark != std::string::npos) {
      location.replace(mark, 1, std::to_string(server.port()));
    }
    TempFolder folder;
    QuickDownload download;
    EXPECT_EQ(download.Download(server.url("/a/b/c"), 0, folder / "f"), CHttpDownload::kComplete);
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(RequestLine(server.requests()[1]), item.secondRequestLine);
    EXPECT_EQ(ReadBytes(folder / "f"), "moved");
  }
}

TEST(DownloadRedirect, AnEndlessChainIsFatal) {
  ScriptedServer server([](ScriptedConnection& connection, int) {
    connection.ReadRequest();
    connection.Send(Response("HTTP/1.1 301 Moved", "Location: /again\r\n"));
  });
  TempFolder folder;
  QuickDownload download;
  EXPECT_EQ(download.Download(server.url("/start"), 0, folder / "f"),
            CHttpDownload::kFatalResponse);
  // Every answer redirects to /again. The download follows kMaxRedirects redirects after the first
  // request and then gives up, making kMaxRedirects + 1 requests in all.
  EXPECT_EQ(server.requests().size(), size_t{CHttpDownload::kMaxRedirects} + 1);
}

// The first answer promises 20 bytes but sends 8, so the second request must ask for bytes from 8
// on. A 206 reply adds the remaining 12 to the part, while a 200 reply with the whole body
// restarts it.
TEST(DownloadResume, ACutBodyIsAskedForAgainWithRange) {
  const std::string body = "0123456789abcdefghij";
  struct Case {
    const char* name;
    bool partialAnswer;  // the second answer is 206 with the rest, else 200 with everything
  };
  for (const Case& item : {Case{"206 appends", true}, Case{"200 restarts", false}}) {
    SCOPED_TRACE(item.name);
    ScriptedServer server([&](ScriptedConnection& connection, int index) {
      std::string request = connection.ReadRequest();
      if (index == 0) {
        connection.Send(Response("HTTP/1.1 200 OK", "Content-Length: 20\r\n") + body.substr(0, 8));
      } else if (item.partialAnswer && HasRange(request, 8)) {
        connection.Send(Response("HTTP/1.1 206 Partial Content", "Content-Length: 12\r\n") +
                        body.substr(8));
      } else {
        connection.Send(Ok(body));
      }
    });
    TempFolder folder;
    QuickDownload download;
    std::vector<net_testing::SeenProgress> seen;
    EXPECT_EQ(net_testing::RunWithProgressWindow(download, server.url("/r.bin"), 0,
                                                 folder / "r.bin", seen),
              CHttpDownload::kComplete);
    ASSERT_EQ(server.requests().size(), 2u);
    // A fresh download sends no "bytes=0-" range.
    EXPECT_FALSE(HasRange(server.requests()[0], 0));
    EXPECT_TRUE(HasRange(server.requests()[1], 8));
    EXPECT_EQ(ReadBytes(folder / "r.bin"), body);
    ASSERT_FALSE(seen.empty());
    // The last progress message reports the full 20 of 20 in both cases.
    EXPECT_EQ(seen.back().totalSize, 20);
    EXPECT_EQ(seen.back().doneSize, 20);
  }
}

TEST(DownloadResume, ExtraBytesBeyondTheLengthAreNotWritten) {
  ScriptedServer server([](ScriptedConnection& connection, int) {
    connection.ReadRequest();
    // Eight bytes past the declared length of 5 arrive on the same connection, and only the first
    // five may reach the file.
    connection.Send(Response("HTTP/1.1 200 OK", "Content-Length: 5\r\n") + "12345TRAILING");
  });
  TempFolder folder;
  QuickDownload download;
  EXPECT_EQ(download.Download(server.url("/x"), 0, folder / "x"), CHttpDownload::kComplete);
  EXPECT_EQ(ReadBytes(folder / "x"), "12345");
}

TEST(DownloadResume, ABodyThatNeverArrivesEnds) {
  ScriptedServer server([](ScriptedConnection& connection, int) {
    connection.ReadRequest();
    // The header promises 5 bytes and none follow, so every request stalls. After
    // kMaxStalledBodies such requests the download ends.
    connection.Send(Response("HTTP/1.1 200 OK", "Content-Length: 5\r\n"));
  });
  TempFolder folder;
  QuickDownload download;
  EXPECT_EQ(download.Download(server.url("/x"), 0, folder / "x"), CHttpDownload::kBodyNeverArrives);
  EXPECT_EQ(server.requests().size(), size_t{CHttpDownload::kMaxStalledBodies});
}

TEST(DownloadResume, OnlyAGrowingPartKeepsTheRequestsGoing) {
  const std::string body = "0123456789abcdefghij";
  // Far more cuts than the stall bound; a server that never stops would hang the old loop, so
  // it answers 404 from then on and the download ends either way.
  constexpr int kGiveUpAfter = 40;
  struct Case {
    const char* name;
    bool honoursRange;  // else every answer is 200 from the start, cut after 8 bytes
    int result;
    size_t requests;
  };
  // Ignoring ranges, the first request grows the part from 0 to 8 bytes. Then kMaxStalledBodies
  // requests in a row add nothing, hence 1 + kMaxStalledBodies.
  const Case cases[] = {
      // One byte more per request: twenty cuts in a row, each one progress.
      {"range honoured, one byte per answer", true, CHttpDownload::kComplete, body.size()},
      {"range ignored, cut at the same place", false, CHttpDownload::kBodyNeverArrives,
       1 + size_t{CHttpDownload::kMaxStalledBodies}},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    ScriptedServer server([&](ScriptedConnection& connection, int index) {
      const std::string request = connection.ReadRequest();
      if (index >= kGiveUpAfter) {
        connection.Send(Response("HTTP/1.1 404 Not Found", "Content-Length: 0\r\n"));
        return;
      }
      // "\r\nRange: bytes=" is 15 characters, so stoul reads the number right after it and stops
      // at '-'. For example, bytes=8- gives 8.
      size_t from = 0;
      const size_t range = request.find("\r\nRange: bytes=");
      if (item.honoursRange && range != std::string::npos) {
        from = std::stoul(request.substr(range + 15));
      }
      // Resuming from 8 gives a 206 with Content-Length 12, yet only one byte is sent. Without
      // ranges, every answer is 200 with length 20 and eight bytes.
      const std::string rest = body.substr(from);
      const std::string status = from == 0 ? "HTTP/1.1 200 OK" : "HTTP/1.1 206 Partial Content";
      const std::string length = "Content-Length: " + std::to_string(rest.size()) + "\r\n";
      connection.Send(Response(status, length) + rest.substr(0, item.honoursRange ? 1 : 8));
    });
    TempFolder folder;
    QuickDownload download;
    EXPECT_EQ(download.Download(server.url("/cut"), 0, folder / "cut"), item.result);
    EXPECT_EQ(server.requests().size(), item.requests);
    if (item.result == CHttpDownload::kComplete) {
      EXPECT_EQ(ReadBytes(folder / "cut"), body);
    } else {
      // After giving up, the part holds the eight bytes every 200 answer repeated.
      EXPECT_EQ(ReadBytes(folder / "cut.down"), body.substr(0, 8));
    }
  }
}

TEST(DownloadResume, TempFileThatCannotBeOpened) {
  ScriptedServer server([](ScriptedConnection& connection, int) {
    connection.ReadRequest();
    connection.Send(Ok("abc"));
  });
  TempFolder folder;
  QuickDownload download;
  // The folder "missing" does not exist, so the part file cannot be created.
  EXPECT_EQ(download.Download(server.url("/x"), 0, folder / "missing/x"),
            CHttpDownload::kTempFileOpenFailed);
}

TEST(DownloadResume, ATargetThatCannotBeReplacedIsNoSuccess) {
  ScriptedServer server([](ScriptedConnection& connection, int) {
    connection.ReadRequest();
    connection.Send(Ok("abc"));
  });
  TempFolder folder;
  // A folder in the target's place can be neither deleted as a file nor replaced.
  WriteBytes(folder / "x/inside", "keep");
  QuickDownload download;
  EXPECT_EQ(download.Download(server.url("/x"), 0, folder / "x"),
            CHttpDownload::kTargetNotReplaced);
  // The received body stays in the part file, and the folder's contents are untouched.
  EXPECT_EQ(ReadBytes(folder / "x.down"), "abc");
  EXPECT_EQ(ReadBytes(folder / "x/inside"), "keep");
}

TEST(DownloadProgressReport, SendsStartSizesThenOnePerBlock) {
  const std::string body(25000, 'q');
  ScriptedServer server([&](ScriptedConnection& connection, int) {
    connection.ReadRequest();
    connection.Send(Ok(body));
  });
  TempFolder folder;
  QuickDownload download;
  download.m_tag1 = 11;
  std::vector<net_testing::SeenProgress> seen;
  ASSERT_EQ(net_testing::RunWithProgressWindow(download, server.url("/dir/pack.zip"), 0,
                                               folder / "pack.zip", seen),
            CHttpDownload::kComplete);
  // The three start messages plus at least three more for the body.
  ASSERT_GE(seen.size(), 6u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The first three arrive as kinds 2, 1 and 3. Each carries the total size, nothing done yet
    // and the file name pack.zip.
    EXPECT_EQ(seen[i].kind, (std::vector<int32_t>{2, 1, 3})[i]);
    EXPECT_EQ(seen[i].totalSize, 25000);
    EXPECT_EQ(seen[i].doneSize, 0);
    EXPECT_EQ(seen[i].fileName, "pack.zip");
  }
  int32_t previous = 0;
  // Every later message is kind 3 and moves doneSize forward by at least one byte and at most
  // kBlockSize, ending exactly at 25000.
  for (size_t i = 3; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].kind, 3);
    EXPECT_GT(seen[i].doneSize, previous);
    EXPECT_LE(seen[i].doneSize - previous, CHttpDownload::kBlockSize);
    previous = seen[i].doneSize;
  }
  EXPECT_EQ(previous, 25000);
}

TEST(DownloadCancel, CancelDuringTheBodyKeepsThePart) {
  std::atomic<bool> cancelled{false};
  ScriptedServer server([&](ScriptedConnection& connection, int) {
    connection.ReadRequest();
    // Ten of the promised 100 bytes are sent; the rest never comes.
    connection.Send(Response("HTTP/1.1 200 OK", "Content-Length: 100\r\n") + "first part");
    // Hold the connection open, as a slow server would, until the download gave up.
    for (int i = 0; i < 200 && !cancelled; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  TempFolder folder;
  QuickDownload download;
  std::vector<net_testing::SeenProgress> seen;
  // The callback runs on this thread, which pumps the window's messages, while Download runs on
  // the worker. It sets m_cancel as soon as any body bytes are reported.
  int result = net_testing::RunWithProgressWindow(download, server.url("/c"), 0, folder / "c", seen,
                                                  [&](const DownloadProgress& progress) {
                                                    if (progress.doneSize > 0) {
                                                      download.m_cancel = 1;
                                                    }
                                                  });
  // Lets the server's handler stop waiting now that Download has returned.
  cancelled = true;
  EXPECT_EQ(result, CHttpDownload::kCancelled);
  EXPECT_EQ(ReadBytes(folder / "c.down"), "first part");
  EXPECT_FALSE(platform::PathExists(folder / "c"));
  // A cancelled download keeps its part, never creates the target and does not ask again.
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST(DownloadUpToDate, SizeEqualAndTimeWithinTwoSecondsSkipsTheBody) {
  const std::string lastModified = "Mon, 05 Jun 2023 10:11:12 GMT";
  int64_t serverTime = 0;
  // serverTime is the Last-Modified text read by ParseHttpDate, which takes its fields as local
  // time.
  ASSERT_TRUE(ParseHttpDate(lastModified, serverTime));
  struct Case {
    const char* name;
    std::string local;
    int64_t offset;
    int result;
  };
  // Only an equal size and a time within two seconds either way skip the body. Offset 3, or the
  // four-byte local copy against Content-Length 5, downloads it.
  const Case cases[] = {
      {"same time", "12345", 0, CHttpDownload::kUpToDate},
      {"two seconds older", "12345", -2, CHttpDownload::kUpToDate},
      {"two seconds newer", "12345", 2, CHttpDownload::kUpToDate},
      {"three seconds newer", "12345", 3, CHttpDownload::kComplete},
      {"other size", "1234", 0, CHttpDownload::kComplete},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    ScriptedServer server([&](ScriptedConnection& connection, int) {
      connection.ReadRequest();
      connection.Send(Response("HTTP/1.1 200 OK",
                               "Last-Modified: " + lastModified + "\r\nContent-Length: 5\r\n") +
                      "fresh");
    });
    TempFolder folder;
    WriteBytes(folder / "u", item.local);
    // The local copy's write time is the server time plus the case's offset.
    ASSERT_TRUE(platform::SetLastWriteTime(
        folder / "u", platform::FileTimeFromUnixTime(serverTime + item.offset)));
    QuickDownload download;
    EXPECT_EQ(download.Download(server.url("/u"), 0, folder / "u"), item.result);
    // No part file remains in either case.
    EXPECT_FALSE(platform::PathExists(folder / "u.down"));
    platform::FileTime written = 0;
    ASSERT_TRUE(platform::GetLastWriteTime(folder / "u", written));
    // An up-to-date file keeps its bytes and its time. A downloaded one takes the new body and the
    // server's time.
    if (item.result == CHttpDownload::kUpToDate) {
      EXPECT_EQ(ReadBytes(folder / "u"), item.local);
      EXPECT_EQ(platform::UnixTimeFromFileTime(written), serverTime + item.offset);
    } else {
      EXPECT_EQ(ReadBytes(folder / "u"), "fresh");
      EXPECT_EQ(platform::UnixTimeFromFileTime(written), serverTime);
    }
  }
}

}  // namespace
