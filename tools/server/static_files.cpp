/*
 * Serves files below a root folder over httplib. RegisterStaticFiles installs a catch-all GET
 * handler that maps the request path to a file with ResolveRootFile and answers 404 when there is
 * none. Otherwise it calls SendFile, which rejects unsatisfiable ranges with 416 and streams the
 * file through a content provider typed by ContentTypeOf.
 */
#include "static_files.h"

#include <fstream>
#include <memory>
#include <string>
#include <system_error>

#include "http_date.h"

namespace vestra_server {

std::string ContentTypeOf(const std::filesystem::path& file) {
  const std::string extension = file.extension().string();
  if (extension == ".html" || extension == ".htm" || extension == ".aspx" ||
      extension == ".shtml") {
    return "text/html; charset=utf-8";
  }
  if (extension == ".json") return "application/json";
  if (extension == ".xml") return "text/xml";
  if (extension == ".zip") return "application/zip";
  if (extension == ".txt") return "text/plain; charset=utf-8";
  // A browser applies a style sheet or runs a script only when it is served as one.
  if (extension == ".css") return "text/css; charset=utf-8";
  if (extension == ".js") return "text/javascript; charset=utf-8";
  if (extension == ".png") return "image/png";
  return "application/octet-stream";
}

namespace {

// httplib answers a range that starts past the end with a broken 206; such a request gets 416.
bool RangesSatisfiable(const httplib::Ranges& ranges, std::size_t size) {
  // A negative first marks a suffix range whose length is last. With size 100, "bytes=100-" fails,
  // and so does any suffix on an empty file. One bad range rejects the whole list, and a request
  // with no ranges passes.
  for (const auto& [first, last] : ranges) {
    const bool suffix = first < 0;
    if (suffix ? last <= 0 || size == 0 : static_cast<std::size_t>(first) >= size) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> ResolveRootFile(const std::filesystem::path& root,
                                                     const std::string& requestPath) {
  std::filesystem::path file = root;
  std::size_t start = 0;
  // Splits on "/" and skips empty and "." parts, so "/a//./b" resolves to root/a/b. The <= bound
  // lets the part after the last slash be taken, and the loop ends once start passes the size.
  while (start <= requestPath.size()) {
    std::size_t end = requestPath.find('/', start);
    if (end == std::string::npos) {
      end = requestPath.size();
    }
    const std::string part = requestPath.substr(start, end - start);
    if (part == "..") {
      return std::nullopt;
    }
    if (!part.empty() && part != ".") {
      file /= part;
    }
    start = end + 1;
  }
  std::error_code error;
  // An empty or all-slash path resolves to root itself, a folder, so it gets nothing.
  if (!std::filesystem::is_regular_file(file, error)) {
    return std::nullopt;
  }
  return file;
}

void SendFile(const std::filesystem::path& file, const httplib::Request& request,
              httplib::Response& response) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  const auto modified = std::filesystem::last_write_time(file, error);
  // The stream is shared with the provider lambda so it stays open after SendFile returns, while
  // httplib writes the body.
  auto stream = std::make_shared<std::ifstream>(file, std::ios::binary);
  if (error || !*stream) {
    response.status = 500;
    return;
  }
  // This is set before the range check, so a 416 answer carries Last-Modified too.
  response.set_header("Last-Modified", HttpDateOf(modified));
  if (!RangesSatisfiable(request.ranges, static_cast<std::size_t>(size))) {
    response.status = 416;
    response.set_header("Content-Range", "bytes */" + std::to_string(size));
    return;
  }
  response.set_content_provider(
      static_cast<std::size_t>(size), ContentTypeOf(file),
      [stream](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        char buffer[64 * 1024];
        // The provider may be called several times at different offsets; clear resets the
        // end-of-file state left by an earlier read so the seek takes effect.
        stream->clear();
        stream->seekg(static_cast<std::streamoff>(offset));
        while (length > 0) {
          const std::size_t chunk = std::min(length, sizeof buffer);
          stream->read(buffer, static_cast<std::streamsize>(chunk));
          const auto got = static_cast<std::size_t>(stream->gcount());
          // A read of zero bytes, as when the file shrank after its size was taken, or a failed
          // write ends the body early.
          if (got == 0 || !sink.write(buffer, got)) {
            return false;
          }
          length -= got;
        }
        return true;
      });
}

void RegisterStaticFiles(httplib::Server& server, const std::filesystem::path& root) {
  server.Get(".*", [root](const httplib::Request& request, httplib::Response& response) {
    const auto file = ResolveRootFile(root, request.path);
    if (!file) {
      response.status = 404;
      response.set_content("not found\n", "text/plain");
      return;
    }
    SendFile(*file, request, response);
  });
}

}  // namespace vestra_server
