#include "net/http_post_form.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "net/url_parsing.h"
#include "support/utf8_to_ansi.h"

namespace {

constexpr const char* kUserAgent = "Vestra";

struct BodySink {
  std::string bytes;
  std::size_t limit = 0;
  bool overflowed = false;
};

// Returning less than was offered makes libcurl end the transfer with a write error.
std::size_t CollectBody(char* data, std::size_t size, std::size_t count, void* context) {
  auto& sink = *static_cast<BodySink*>(context);
  const std::size_t length = size * count;
  if (sink.bytes.size() + length > sink.limit) {
    sink.overflowed = true;
    return 0;
  }
  sink.bytes.append(data, length);
  return length;
}

// Ends the exchange when neither direction has moved a byte for the stall limit; libcurl's own
// low-speed check averages over several seconds and would wait longer.
struct StallWatch {
  std::chrono::steady_clock::time_point lastProgress = std::chrono::steady_clock::now();
  curl_off_t lastDown = 0;
  curl_off_t lastUp = 0;
  std::chrono::seconds limit;
};

int WatchForStall(void* context, curl_off_t, curl_off_t downNow, curl_off_t, curl_off_t upNow) {
  auto& watch = *static_cast<StallWatch*>(context);
  const auto now = std::chrono::steady_clock::now();
  if (downNow != watch.lastDown || upNow != watch.lastUp) {
    watch.lastDown = downNow;
    watch.lastUp = upNow;
    watch.lastProgress = now;
    return 0;
  }
  return now - watch.lastProgress >= watch.limit ? 1 : 0;
}

void InitialiseLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyCloser {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct HeaderListCloser {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

bool HttpPostForm(const std::string& url, const std::string& body, std::string& response,
                  const PostFormLimits& limits) {
  std::string host;
  std::string path;
  uint16_t port = 0;
  if (!ParseUrl(url, host, path, port)) {
    return false;
  }
  InitialiseLibraryOnce();
  const std::unique_ptr<CURL, EasyCloser> easy(curl_easy_init());
  if (!easy) {
    return false;
  }
  curl_slist* headerList = nullptr;
  for (const char* header : {"Content-Type: application/x-www-form-urlencoded", "Accept: */*",
                             // No "100-continue" round trip before larger bodies.
                             "Expect:"}) {
    curl_slist* longer = curl_slist_append(headerList, header);
    if (longer == nullptr) {
      curl_slist_free_all(headerList);
      return false;
    }
    headerList = longer;
  }
  const std::unique_ptr<curl_slist, HeaderListCloser> headers(headerList);

  BodySink sink;
  sink.limit = limits.maxBodyBytes;
  CURL* handle = easy.get();
  // The address as the parser understood it, so that libcurl reads no other one.
  const std::string address = "http://" + host + ":" + std::to_string(port) + path;
  curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_POST, 1L);
  curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
  curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, limits.totalSeconds);
  StallWatch watch;
  watch.limit = std::chrono::seconds(limits.stallSeconds);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, WatchForStall);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &watch);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  // A status of 400 or more ends the exchange before its body is read.
  curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, CollectBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);

  if (curl_easy_perform(handle) != CURLE_OK || sink.overflowed) {
    return false;
  }
  long status = 0;
  if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status < 200 ||
      status > 299) {
    return false;
  }
  // Converted as a whole: a character split across reads would be garbled line by line.
  response += support::Utf8ToAnsi(sink.bytes);
  return true;
}
