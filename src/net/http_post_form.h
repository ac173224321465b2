#pragma once

#include <cstddef>
#include <string>

// Bounds of one form POST. The start-up check runs on the user-interface thread before any
// window is shown, so a silent or endless service must end the exchange instead of the start.
struct PostFormLimits {
  long connectSeconds = 10;
  // No byte for this long ends the exchange.
  long stallSeconds = 15;
  long totalSeconds = 60;
  // A valid service reply is a few hundred bytes; anything beyond this is refused.
  std::size_t maxBodyBytes = 256 * 1024;
};

// Posts the body (already form-encoded) as "application/x-www-form-urlencoded" with the proxy
// the environment names. True when the status is 200-299 and the whole body, converted once
// from UTF-8 to the system code page, was appended to response. False for an address that is
// not http://host[:port]/path, a connection or protocol failure, another status (its body is
// not kept), a time limit reached or a body beyond maxBodyBytes.
bool HttpPostForm(const std::string& url, const std::string& body, std::string& response,
                  const PostFormLimits& limits = {});
