/*
 * Checks ParseUrl on accepted and rejected URLs, and that a failed parse resets every output.
 */
#include "net/url_parsing.h"

#include <gtest/gtest.h>

namespace {

TEST(ParseUrl, SplitsHostPortAndPath) {
  struct Case {
    const char* url;
    bool ok;
    const char* host;
    const char* path;
    uint16_t port;
  };
  // Surrounding whitespace and upper-case "HTTP" are accepted, and the path keeps its spaces and
  // query. A missing port gives 80. A URL with no path, no scheme, another scheme, or a port of
  // 70000 or -1 is refused.
  const Case cases[] = {
      {"http://h:8080/p q", true, "h", "/p q", 8080},
      {"  HTTP://Example.com/a/b.zip \r\n", true, "Example.com", "/a/b.zip", 80},
      {"http://10.0.0.1/", true, "10.0.0.1", "/", 80},
      {"http://h:81/x?y=1", true, "h", "/x?y=1", 81},
      {"http://h", false, "", "", 0},
      {"h/x", false, "", "", 0},
      {"https://h/x", false, "", "", 0},
      {"ftp://h/x", false, "", "", 0},
      {"http://h:70000/x", false, "", "", 0},
      {"http://h:-1/x", false, "", "", 0},
      {"", false, "", "", 0},
  };
  for (const Case& item : cases) {
    SCOPED_TRACE(item.url);
    // The outputs start non-empty so the test can see that a failure clears them to empty strings
    // and port 0.
    std::string host = "old";
    std::string path = "old";
    uint16_t port = 1;
    EXPECT_EQ(ParseUrl(item.url, host, path, port), item.ok);
    EXPECT_EQ(host, item.host);
    EXPECT_EQ(path, item.path);
    EXPECT_EQ(port, item.port);
  }
}

}  // namespace
