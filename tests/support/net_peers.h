#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/sockets.h"
#include "support/loopback.h"
#include "support/temp_folder.h"

namespace net_testing {

using testing_support::FreeLoopbackPort;
using testing_support::WaitUntilListening;

inline std::string ReadText(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// nginx serving root() on a free loopback port, with its own configuration, pid file, logs and
// temp folders in a test folder; stopped when the object goes. serverDirectives go into its
// server block (redirects, a proxy_pass that makes it an HTTP proxy, ...).
class NginxPeer {
 public:
  explicit NginxPeer(const std::string& serverDirectives = "") : port_(FreeLoopbackPort()) {
    const std::string& base = folder_.path();
    std::ofstream config(base + "nginx.conf");
    // As root the workers would otherwise run as an account that cannot read the test folder.
    config << "daemon on;\nmaster_process on;\nuser root;\nworker_processes 1;\n"
           << "pid " << base << "nginx.pid;\nerror_log " << base << "error.log;\n"
           << "events { worker_connections 64; }\nhttp {\n  access_log off;\n"
           << "  client_body_temp_path " << base << "tmp/body;\n"
           << "  proxy_temp_path " << base << "tmp/proxy;\n"
           << "  fastcgi_temp_path " << base << "tmp/fastcgi;\n"
           << "  uwsgi_temp_path " << base << "tmp/uwsgi;\n"
           << "  scgi_temp_path " << base << "tmp/scgi;\n"
           << "  server { listen 127.0.0.1:" << port_ << "; root " << root() << ";\n"
           << serverDirectives << "\n  }\n}\n";
    config.close();
    testing_support::WriteBytes(root() + ".keep", "");
    testing_support::WriteBytes(base + "tmp/.keep", "");
    started_ = std::system(Command("").c_str()) == 0 && WaitUntilListening(port_);
    EXPECT_TRUE(started_) << ReadText(base + "error.log");
  }

  ~NginxPeer() {
    if (started_) {
      EXPECT_EQ(std::system(Command(" -s stop").c_str()), 0);
    }
    // The master removes its pid file when it has ended.
    for (int i = 0; i < 200 && std::ifstream(folder_.path() + "nginx.pid").good(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  NginxPeer(const NginxPeer&) = delete;
  NginxPeer& operator=(const NginxPeer&) = delete;

  bool started() const { return started_; }
  uint16_t port() const { return port_; }
  std::string root() const { return folder_.path() + "www/"; }
  std::string url(const std::string& name) const {
    return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
  }

 private:
  std::string Command(const std::string& extra) const {
    const std::string& base = folder_.path();
    return "/usr/sbin/nginx -p " + base + " -c " + base + "nginx.conf -e " + base + "error.log" +
           extra + " 2>>" + base + "nginx.out";
  }

  testing_support::TempFolder folder_;
  uint16_t port_;
  bool started_ = false;
};

// microsocks on a free loopback port, optionally with a user name and password.
class MicrosocksPeer {
 public:
  explicit MicrosocksPeer(const std::string& user = "", const std::string& password = "")
      : port_(FreeLoopbackPort()) {
    std::string login = user.empty() ? "" : " -u " + user + " -P " + password;
    std::string pidFile = folder_.path() + "microsocks.pid";
    std::string command = "/usr/bin/microsocks -i 127.0.0.1 -p " + std::to_string(port_) + login +
                          " >" + folder_.path() + "microsocks.log 2>&1 & echo $! >" + pidFile;
    if (std::system(command.c_str()) == 0) {
      pid_ = ReadText(pidFile);
    }
    while (!pid_.empty() && (pid_.back() == '\n' || pid_.back() == ' ')) {
      pid_.pop_back();
    }
    started_ = !pid_.empty() && WaitUntilListening(port_);
    EXPECT_TRUE(started_);
  }

  ~MicrosocksPeer() {
    if (!pid_.empty()) {
      EXPECT_EQ(std::system(("kill " + pid_).c_str()), 0);
    }
  }

  MicrosocksPeer(const MicrosocksPeer&) = delete;
  MicrosocksPeer& operator=(const MicrosocksPeer&) = delete;

  bool started() const { return started_; }
  uint16_t port() const { return port_; }

 private:
  testing_support::TempFolder folder_;
  uint16_t port_;
  std::string pid_;
  bool started_ = false;
};

// Bytes that differ from position to position, so that a misplaced block shows.
inline std::string PatternBytes(size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& byte : bytes) {
    state = state * 1103515245 + 12345;
    byte = static_cast<char>(state >> 16);
  }
  return bytes;
}

}  // namespace net_testing
