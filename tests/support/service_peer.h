#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/child_process.h"

// Our reference server (vestra-server, path in VESTRA_SERVER_PROGRAM) serving a folder on a free
// loopback port, with its version service answering from version-service.ini in that folder.
// Stopped when the object goes, or earlier by Stop().
namespace testing_support {

class ServicePeer {
 public:
  // The folder is created when missing, so that files can be put there after the start.
  explicit ServicePeer(const std::string& root, const std::string& logPath = "/dev/null") {
    std::filesystem::create_directories(root);
    started_ = server_.Start({VESTRA_SERVER_PROGRAM, "--root", root, "--port", "0"}, logPath);
    const auto portLine = started_ ? server_.ReadLine(10000) : std::nullopt;
    port_ = portLine ? std::stoi(*portLine) : 0;
    started_ = port_ > 0;
    EXPECT_TRUE(started_) << "vestra-server did not start";
  }

  ServicePeer(const ServicePeer&) = delete;
  ServicePeer& operator=(const ServicePeer&) = delete;

  bool started() const { return started_; }
  int port() const { return port_; }
  // The server's own address as the service writes it for "{base}".
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  std::string serviceUrl() const { return base() + "Interfaces/AloneToolVer.aspx"; }
  void Stop() { server_.Stop(); }

 private:
  ChildProcess server_;
  bool started_ = false;
  int port_ = 0;
};

}  // namespace testing_support
