/*
 * Splits an http address by hand after trimming outer white space, and sets the outputs only after
 * every check has passed.
 */
#include "net/url_parsing.h"

#include "net/http_text.h"

bool ParseUrl(std::string_view url, std::string& host, std::string& path, uint16_t& port) {
  host.clear();
  path.clear();
  port = 0;
  std::string_view text = http_text::Trim(url);
  size_t schemeEnd = text.find("://");
  if (schemeEnd == std::string_view::npos) {
    return false;
  }
  if (!http_text::EqualsIgnoreCase(text.substr(0, schemeEnd + 3), "http://")) {
    return false;
  }
  std::string_view rest = text.substr(schemeEnd + 3);
  size_t slash = rest.find('/');
  if (slash == std::string_view::npos) {
    return false;
  }
  std::string_view hostPart = rest.substr(0, slash);
  size_t colon = hostPart.find(':');
  uint16_t parsedPort = 80;
  if (colon != std::string_view::npos) {
    // A port outside 0..65535 would silently wrap to another port; refuse it instead.
    int64_t value = http_text::DecimalValue(hostPart.substr(colon + 1));
    if (value < 0 || value > 65535) {
      return false;
    }
    parsedPort = static_cast<uint16_t>(value);
    hostPart = hostPart.substr(0, colon);
  }
  host = hostPart;
  path = rest.substr(slash);
  port = parsedPort;
  return true;
}
