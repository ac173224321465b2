#include <cstddef>
#include <cstdint>
#include <string>

#include "net/http_download.h"

// Header text straight from a server, followed as a redirect against a fixed address.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CHttpDownload download;
  download.m_url = "http://host:8080/a/b/c";
  download.m_host = "host";
  download.m_path = "/a/b/c";
  download.m_port = 8080;
  std::string header(reinterpret_cast<const char*>(data), size);
  int32_t status = 0;
  int32_t contentLength = 0;
  int result = download.ParseResponse(header, status, contentLength);
  if (result < 0 || result > 3 || contentLength < 0) {
    __builtin_trap();
  }
  return 0;
}
