#include "pages.h"

#include <string>
#include <string_view>

#include "costume_page_files.h"
#include "http_date.h"
#include "static_files.h"

namespace vestra_server {
namespace {

constexpr const char* kCornerPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Vestra</title></head><body></body></html>
)";

// httplib routes by regular expression; a page path is matched as it stands.
std::string ExactPattern(const std::string& path) {
  std::string pattern;
  for (const char c : path) {
    if (std::string_view(".[]{}()*+?^$|\\").find(c) != std::string_view::npos) {
      pattern += '\\';
    }
    pattern += c;
  }
  return pattern;
}

// The file of that path below root when there is one, else the built-in bytes, dated from the
// server's start so that a downloader's Last-Modified check has something to compare.
void RegisterPage(httplib::Server& server, const std::filesystem::path& root,
                  const std::string& path, std::string_view builtIn) {
  const std::string startTime = HttpDateOf(std::filesystem::file_time_type::clock::now());
  const std::string contentType = ContentTypeOf(path);
  server.Get(ExactPattern(path), [root, builtIn, startTime, contentType](
                                     const httplib::Request& request, httplib::Response& response) {
    if (const auto file = ResolveRootFile(root, request.path)) {
      SendFile(*file, request, response);
      return;
    }
    response.set_header("Last-Modified", startTime);
    response.set_content(builtIn.data(), builtIn.size(), contentType);
  });
}

}  // namespace

void RegisterPages(httplib::Server& server, const std::filesystem::path& root) {
  for (const PageFile& file : CostumePageFiles()) {
    RegisterPage(server, root, std::string(kCostumePageFolder) + file.name, file.bytes);
  }
  RegisterPage(server, root, kCornerPagePath, kCornerPage);
}

}  // namespace vestra_server
