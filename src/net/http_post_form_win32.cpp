/*
 * Sends one form POST through WinINet and collects the reply body within the caller's limits. The
 * address is split first. Then a session handle, a connection handle and a request handle are
 * opened in that order, and an InternetHandle owns each one. Locals are destroyed in reverse
 * order, so on every return the request closes first, then the connection, then the session. The
 * status is checked before any body byte is read, and a body is converted and appended only once
 * it has arrived whole and within the limits.
 */
#include <windows.h>

#include <wininet.h>

#include <string>

#include "net/http_post_form.h"
#include "support/utf8_to_ansi.h"

// The form POST on the system's Internet calls (WinINet), which also take the system's proxy
// settings.
namespace {

constexpr char kUserAgent[] = "Vestra";

// Closes its handle when it leaves scope. Copying is deleted so that no handle is closed twice.
struct InternetHandle {
  HINTERNET handle = nullptr;
  explicit InternetHandle(HINTERNET opened) : handle(opened) {}
  ~InternetHandle() {
    if (handle != nullptr) {
      InternetCloseHandle(handle);
    }
  }
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
};

}  // namespace

bool HttpPostForm(const std::string& url, const std::string& body, std::string& response,
                  const PostFormLimits& limits) {
  URL_COMPONENTSA parts{};
  parts.dwStructSize = sizeof parts;
  // If the host or path is longer than these buffers, InternetCrackUrlA fails and the function
  // returns false below.
  char host[256] = {};
  char path[2048] = {};
  parts.lpszHostName = host;
  parts.dwHostNameLength = sizeof host;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = sizeof path;
  if (!InternetCrackUrlA(url.c_str(), 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTP ||
      host[0] == '\0') {
    return false;
  }
  const InternetHandle session(
      InternetOpenA(kUserAgent, INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (session.handle == nullptr) {
    return false;
  }
  // WinINet takes milliseconds, so the default 15-second stall becomes 15000. That one value is
  // both the send and the receive time-out.
  DWORD connectMs = static_cast<DWORD>(limits.connectSeconds * 1000);
  DWORD stallMs = static_cast<DWORD>(limits.stallSeconds * 1000);
  InternetSetOptionA(session.handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connectMs, sizeof connectMs);
  InternetSetOptionA(session.handle, INTERNET_OPTION_SEND_TIMEOUT, &stallMs, sizeof stallMs);
  InternetSetOptionA(session.handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &stallMs, sizeof stallMs);
  const InternetHandle connection(InternetConnectA(session.handle, host, parts.nPort, nullptr,
                                                   nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (connection.handle == nullptr) {
    return false;
  }
  const InternetHandle request(HttpOpenRequestA(
      connection.handle, "POST", path[0] != '\0' ? path : "/", nullptr, nullptr, nullptr,
      INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_COOKIES, 0));
  if (request.handle == nullptr) {
    return false;
  }
  static constexpr char kHeaders[] = "Content-Type: application/x-www-form-urlencoded\r\n";
  // The header length leaves out the literal's terminating zero. The body pointer is cast only
  // because the call takes a non-const buffer.
  if (!HttpSendRequestA(request.handle, kHeaders, static_cast<DWORD>(sizeof kHeaders - 1),
                        const_cast<char*>(body.data()), static_cast<DWORD>(body.size()))) {
    return false;
  }
  DWORD status = 0;
  DWORD statusSize = sizeof status;
  if (!HttpQueryInfoA(request.handle, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status,
                      &statusSize, nullptr) ||
      status < 200 || status > 299) {
    return false;
  }
  const ULONGLONG started = GetTickCount64();
  std::string received;
  char chunk[4096];
  for (;;) {
    DWORD count = 0;
    if (!InternetReadFile(request.handle, chunk, sizeof chunk, &count)) {
      return false;
    }
    // A successful read of zero bytes marks the end of the body.
    if (count == 0) {
      break;
    }
    received.append(chunk, count);
    // Both limits are checked after each chunk is appended, so the body may pass maxBodyBytes by
    // up to one 4096-byte chunk before it is refused. A read that is waiting for data is bounded
    // by the receive time-out, not by totalSeconds.
    if (received.size() > limits.maxBodyBytes ||
        GetTickCount64() - started > static_cast<ULONGLONG>(limits.totalSeconds) * 1000) {
      return false;
    }
  }
  response += support::Utf8ToAnsi(received);
  return true;
}
