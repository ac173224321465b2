#include <gtest/gtest.h>

#include <string>

#include "net/http_date.h"
#include "net/http_download.h"
#include "platform/clock.h"

namespace {

// Short names for the result codes the cases expect.
constexpr int kReady = CHttpDownload::kRequestReady;
constexpr int kRetry = CHttpDownload::kRequestRetryable;
constexpr int kFatal = CHttpDownload::kRequestFatal;
constexpr int kRedirect = CHttpDownload::kResponseRedirect;

TEST(ParseResponse, ClassifiesStatusAndLength) {
  // An unreadable status line and a 404 give status 0 and are fatal. 500, 503 and even -1 are
  // retryable. A 302 without Location is fatal but keeps status 302.
  struct Case {
    const char* name;
    std::string header;
    int result;
    int32_t status;
    int32_t length;
  };
  // Keys match in any case and spaces around the value are dropped. 2147483647 is the largest
  // length accepted, and one more is fatal.
  const Case cases[] = {
      {"ok", "HTTP/1.1 200 OK\r\nContent-Length: 42\r\n", kReady, 200, 42},
      {"key in any case", "HTTP/1.1 206 Partial\r\nCONTENT-length:   7 \r\n", kReady, 206, 7},
      {"zero length", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n", kReady, 200, 0},
      {"largest size", "HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n", kReady, 200,
       2147483647},
      {"no reason phrase", "HTTP/1.1 200\r\nContent-Length: 4\r\n", kFatal, 0, 0},
      {"no space at all", "HTTP/1.1\r\nContent-Length: 4\r\n", kFatal, 0, 0},
      {"blank status line", " \r\nContent-Length: 4\r\n", kFatal, 0, 0},
      {"no line end", "HTTP/1.1 200 OK", kFatal, 0, 0},
      {"no content length", "HTTP/1.1 200 OK\r\nServer: x\r\n", kFatal, 200, 0},
      {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n", kFatal, 200, 0},
      {"length beyond 32 bits", "HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n", kFatal, 200,
       0},
      {"huge length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999999\r\n", kFatal, 200,
       0},
      {"not found", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n", kFatal, 0, 0},
      {"server error", "HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n", kRetry, 0, 0},
      {"unavailable", "HTTP/1.1 503 Busy\r\n", kRetry, 0, 0},
      {"negative status", "HTTP/1.1 -1 Odd\r\n", kRetry, 0, 0},
      {"redirect without location", "HTTP/1.1 302 Found\r\n", kFatal, 302, 0},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    CHttpDownload download;
    // Both outputs start at -7 so the checks prove ParseResponse wrote them; every case expects 0
    // or the parsed value.
    int32_t status = -7;
    int32_t length = -7;
    EXPECT_EQ(download.ParseResponse(item.header, status, length), item.result);
    EXPECT_EQ(status, item.status);
    EXPECT_EQ(length, item.length);
  }
}

TEST(ParseResponse, TakesLastModifiedOrTheCurrentTime) {
  CHttpDownload download;
  int32_t status = 0;
  int32_t length = 0;
  ASSERT_EQ(download.ParseResponse("HTTP/1.1 200 OK\r\nlast-MODIFIED: Mon, 05 Jun 2023 10:11:12 "
                                   "GMT\r\nContent-Length: 1\r\n",
                                   status, length),
            kReady);
  // m_lastModified must equal the same text read by ParseHttpDate, even though the key is written
  // in mixed case.
  int64_t expected = 0;
  ASSERT_TRUE(ParseHttpDate("Mon, 05 Jun 2023 10:11:12 GMT", expected));
  EXPECT_EQ(download.m_lastModified, expected);

  for (const char* header :
       {"HTTP/1.1 200 OK\r\nContent-Length: 1\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nLast-Modified: nonsense\r\n"}) {
    SCOPED_TRACE(header);
    // Without a usable Last-Modified the current time is taken, so the value must fall between the
    // clock readings before and after the call.
    int64_t before = platform::CurrentCalendarTime();
    ASSERT_EQ(download.ParseResponse(header, status, length), kReady);
    EXPECT_GE(download.m_lastModified, before);
    EXPECT_LE(download.m_lastModified, platform::CurrentCalendarTime());
  }
}

TEST(ParseResponse, FollowsEveryFormOfRedirect) {
  struct Case {
    const char* name;
    const char* location;
    int result;
    const char* url;
    const char* host;
    uint16_t port;
    const char* path;
  };
  // From /a/b/c the directory is /a/b/: "../Name.zip" climbs one level to /a/Name.zip, and
  // "..\\..\\Name.zip" climbs two to /Name.zip. Five parents climb past the root, which is fatal
  // and leaves every member unchanged. An absolute URL without a port gets 80.
  const Case cases[] = {
      {"absolute", "http://Other:81/New/File.zip", kRedirect, "http://Other:81/New/File.zip",
       "Other", 81, "/New/File.zip"},
      {"upper-case scheme", "HTTP://Other:81/New/File.zip", kRedirect,
       "HTTP://Other:81/New/File.zip", "Other", 81, "/New/File.zip"},
      {"mixed-case scheme", "Http://Other/F.zip", kRedirect, "Http://Other/F.zip", "Other", 80,
       "/F.zip"},
      // The address follows the path, since a request through an HTTP proxy names the address.
      {"leading slash", "/Root/X.zip", kRedirect, "http://h:8080/Root/X.zip", "h", 8080,
       "/Root/X.zip"},
      {"backslashes", "\\Root\\Y.zip", kRedirect, "http://h:8080/Root/Y.zip", "h", 8080,
       "/Root/Y.zip"},
      {"parent", "../Name.zip", kRedirect, "http://h:8080/a/Name.zip", "h", 8080, "/a/Name.zip"},
      {"sibling", "Name.zip", kRedirect, "http://h:8080/a/b/Name.zip", "h", 8080, "/a/b/Name.zip"},
      {"parent with backslashes", "..\\..\\Name.zip", kRedirect, "http://h:8080/Name.zip", "h",
       8080, "/Name.zip"},
      // https does not contain "http://", so it is taken as a relative name.
      {"https", "https://x/y", kRedirect, "http://h:8080/a/b/https://x/y", "h", 8080,
       "/a/b/https://x/y"},
      {"too many parents", "../../../../../x", kFatal, "http://h:8080/a/b/c", "h", 8080, "/a/b/c"},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.name);
    CHttpDownload download;
    download.m_url = "http://h:8080/a/b/c";
    download.m_host = "h";
    download.m_port = 8080;
    download.m_path = "/a/b/c";
    int32_t status = 0;
    int32_t length = 0;
    std::string header = std::string("HTTP/1.1 302 Found\r\nLocation: ") + item.location + "\r\n";
    EXPECT_EQ(download.ParseResponse(header, status, length), item.result);
    EXPECT_EQ(download.m_url, item.url);
    EXPECT_EQ(download.m_host, item.host);
    EXPECT_EQ(download.m_port, item.port);
    EXPECT_EQ(download.m_path, item.path);
  }
}

}  // namespace
