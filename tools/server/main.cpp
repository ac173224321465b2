// vestra-server: the reference server for tests and the demo. It serves a folder (packs, the pack
// index, lists) with what the program's downloader relies on, the two web pages, and the version
// service, whose answers come from version-service.ini in that folder.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <string_view>

#include <httplib.h>

#include "pages.h"
#include "static_files.h"
#include "version_service.h"

namespace {

constexpr int kDefaultPort = 8510;

// Defaults serve the working folder on the loopback address at the default port.
struct Options {
  std::filesystem::path root = ".";
  std::string bind = "127.0.0.1";
  int port = kDefaultPort;
};

void PrintUsage(std::FILE* out) {
  std::fprintf(out,
               "usage: vestra-server [--root DIR] [--port N] [--bind ADDRESS]\n"
               "  --root DIR       folder to serve (default: the current folder)\n"
               "  --port N         port to listen on (default: %d; 0 picks a free port)\n"
               "  --bind ADDRESS   address to listen on (default: 127.0.0.1)\n"
               "The version service answers from version-service.ini in the served folder.\n"
               "The port in use is printed on the first line of standard output.\n"
               "Every request is logged as one line on standard error.\n",
               kDefaultPort);
}

// Five digits at most keeps the value within int before the range check. For example, "65536" is
// parsed and then rejected, and "008510" is rejected for its length. Signs, spaces and empty text
// fail. The port is written only on success.
bool ParsePort(std::string_view text, int& port) {
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  if (value > 65535) return false;
  port = value;
  return true;
}

// 0: parsed; 1: help shown; 2: usage error (message printed).
int ParseOptions(int argc, char** argv, Options& options) {
  // Every option except help takes the next argument as its value. Repeating an option keeps the
  // last value.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      PrintUsage(stdout);
      return 1;
    }
    const bool takesValue = argument == "--root" || argument == "--port" || argument == "--bind";
    if (!takesValue) {
      std::fprintf(stderr, "vestra-server: unknown argument '%s'\n", argv[i]);
      PrintUsage(stderr);
      return 2;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "vestra-server: %s needs a value\n", argv[i]);
      return 2;
    }
    const std::string_view value = argv[++i];
    if (argument == "--root") {
      options.root = std::string(value);
    } else if (argument == "--bind") {
      options.bind = std::string(value);
    } else if (!ParsePort(value, options.port)) {
      std::fprintf(stderr, "vestra-server: '%s' is not a port number\n", argv[i]);
      return 2;
    }
  }
  // The error_code overload makes a missing or unreadable root give false instead of throwing.
  std::error_code error;
  if (!std::filesystem::is_directory(options.root, error)) {
    std::fprintf(stderr, "vestra-server: '%s' is not a folder\n", options.root.c_str());
    return 2;
  }
  return 0;
}

void LogRequest(const httplib::Request& request, const httplib::Response& response) {
  static std::mutex logLock;
  const std::string range = request.get_header_value("Range");
  const std::string length = response.get_header_value("Content-Length");
  const std::lock_guard<std::mutex> hold(logLock);
  std::fprintf(stderr, "%s \"%s %s\" %d %s%s%s\n", request.remote_addr.c_str(),
               request.method.c_str(), request.path.c_str(), response.status,
               length.empty() ? "-" : length.c_str(), range.empty() ? "" : " ", range.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  // A shown help exits with 0 and a usage error with 2.
  if (const int parsed = ParseOptions(argc, argv, options); parsed != 0) {
    return parsed == 1 ? 0 : 2;
  }
  // The root is made absolute once here, so every handler gets the same full path.
  const std::filesystem::path root = std::filesystem::absolute(options.root);

  httplib::Server server;
  server.set_logger(LogRequest);
  // The pages come first so that their built-in forms answer when the root has no such file.
  vestra_server::RegisterPages(server, root);
  vestra_server::RegisterVersionService(server, root);
  vestra_server::RegisterStaticFiles(server, root);

  // bind_to_any_port returns the port it picked, or -1 on failure; bind_to_port only reports
  // success.
  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port(options.bind);
  } else if (!server.bind_to_port(options.bind, port)) {
    port = -1;
  }
  if (port < 0) {
    // This shows the requested port, which is 0 when any port was asked for.
    std::fprintf(stderr, "vestra-server: cannot listen on %s:%d\n", options.bind.c_str(),
                 options.port);
    return 1;
  }
  // The flush puts the port on the pipe before listen_after_bind blocks, so a caller can read the
  // first line and connect.
  std::printf("%d\n", port);
  std::fflush(stdout);
  std::fprintf(stderr, "vestra-server: serving %s on http://%s:%d/\n", root.c_str(),
               options.bind.c_str(), port);
  return server.listen_after_bind() ? 0 : 1;
}
