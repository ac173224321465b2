#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/sockets.h"

namespace net_testing {

// One accepted connection of a ScriptedServer.
class ScriptedConnection {
 public:
  ScriptedConnection(platform::SocketHandle socket, std::vector<std::string>& requests,
                     std::mutex& mutex)
      : socket_(socket), requests_(requests), mutex_(mutex) {}

  // Reads up to and including the blank line that ends a request header and records it.
  std::string ReadRequest() {
    std::string request;
    char byte = 0;
    while (request.find("\r\n\r\n") == std::string::npos &&
           platform::ReceiveSome(socket_, &byte, 1, 2000) == 1) {
      request += byte;
    }
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    return request;
  }

  std::string ReadExactly(size_t count) {
    std::string bytes(count, '\0');
    size_t done = 0;
    while (done < count) {
      int32_t got = platform::ReceiveSome(socket_, bytes.data() + done,
                                          static_cast<int32_t>(count - done), 2000);
      if (got <= 0) {
        break;
      }
      done += static_cast<size_t>(got);
    }
    bytes.resize(done);
    return bytes;
  }

  void Send(std::string_view bytes) {
    platform::SendAll(socket_, bytes.data(), static_cast<int32_t>(bytes.size()), 2000);
  }

  platform::SocketHandle socket() const { return socket_; }

 private:
  platform::SocketHandle socket_;
  std::vector<std::string>& requests_;
  std::mutex& mutex_;
};

// A loopback server that runs a scripted handler for each connection in turn, with the index of
// the connection (0 for the first), and closes the connection when the handler returns.
class ScriptedServer {
 public:
  using Handler = std::function<void(ScriptedConnection& connection, int index)>;

  explicit ScriptedServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = platform::ListenOnLoopback(0, port_);
    EXPECT_NE(listener_, platform::kInvalidSocket);
    thread_ = std::thread([this] { Serve(); });
  }

  ~ScriptedServer() {
    stop_ = true;
    thread_.join();
    platform::CloseSocket(listener_);
  }

  ScriptedServer(const ScriptedServer&) = delete;
  ScriptedServer& operator=(const ScriptedServer&) = delete;

  uint16_t port() const { return port_; }
  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  int connections() const { return connections_; }
  bool stopping() const { return stop_; }

 private:
  void Serve() {
    while (!stop_) {
      platform::SocketHandle socket = platform::AcceptConnection(listener_, 20);
      if (socket == platform::kInvalidSocket) {
        continue;
      }
      ScriptedConnection connection(socket, requests_, mutex_);
      handler_(connection, connections_++);
      platform::CloseSocket(socket);
    }
  }

  Handler handler_;
  platform::SocketHandle listener_ = platform::kInvalidSocket;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A response header with the given status line and header lines, ended by the blank line.
inline std::string Response(std::string_view statusLine, std::string_view lines = {}) {
  return std::string(statusLine) + "\r\n" + std::string(lines) + "\r\n";
}

}  // namespace net_testing
