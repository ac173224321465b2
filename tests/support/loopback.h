#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/sockets.h"

// Finding a port for a peer on 127.0.0.1 and waiting for it to listen; shared by the tests and
// the benchmarks, so free of any test framework.
namespace testing_support {

// A port that was free a moment ago on 127.0.0.1.
inline uint16_t FreeLoopbackPort() {
  uint16_t port = 0;
  platform::CloseSocket(platform::ListenOnLoopback(0, port));
  return port;
}

// Whether something accepts connections on the port within about three seconds.
inline bool WaitUntilListening(uint16_t port) {
  for (int attempt = 0; attempt < 300; ++attempt) {
    platform::SocketHandle socket = platform::CreateStreamSocket();
    const bool connected = platform::ConnectSocket(socket, 0x7F000001, port, 100);
    platform::CloseSocket(socket);
    if (connected) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace testing_support
