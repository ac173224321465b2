#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include <httplib.h>

namespace vestra_server {

// The Content-Type a file is served with, by its extension.
std::string ContentTypeOf(const std::filesystem::path& file);

// The file below root that a request path names; nothing for a path that steps out of root ("..")
// or names a folder or a missing file.
std::optional<std::filesystem::path> ResolveRootFile(const std::filesystem::path& root,
                                                     const std::string& requestPath);

// Answers with the file's bytes, Content-Length and Last-Modified; httplib turns a Range request
// into 206 with the asked part, and a range that starts past the end gets 416.
void SendFile(const std::filesystem::path& file, const httplib::Request& request,
              httplib::Response& response);

// GET (and HEAD) of every file below root.
void RegisterStaticFiles(httplib::Server& server, const std::filesystem::path& root);

}  // namespace vestra_server
