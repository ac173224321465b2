/*
 * Implements the socket layer on Winsock 2. Each socket is created or accepted, then switched to
 * non-blocking through ioctlsocket, and Winsock is started once on first use. WSAGetLastError's
 * number is stored in a thread-local slot. Connect waits with its own WSAPoll so it can inspect
 * the returned events, while send, receive and accept share WaitFor and the pause-and-retry
 * handling of would-block results.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sockets.h"

// Winsock 2, non-blocking sockets with WSAPoll waits; WSAGetLastError's numbers are already the
// ones the layers above expect.
namespace platform {
namespace {

// The code is kept per thread, as WSAGetLastError is per thread.
thread_local uint32_t lastSocketError = 0;

constexpr int kWouldBlockPauseMilliseconds = 100;

// Called before the first socket or lookup; call_once starts Winsock once even when threads race
// to be first.
void StartWinsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
  });
}

void SetFromSystem() { lastSocketError = static_cast<uint32_t>(WSAGetLastError()); }

// Handles hold the SOCKET value, which is cast back here.
SOCKET Native(SocketHandle socket) { return static_cast<SOCKET>(socket); }

// Waits for the events; 1 ready, 0 time-out, -1 error (last socket error set). A negative
// time-out is taken as 0 rather than as "forever", so a bad setting cannot hang a thread.
int WaitFor(SocketHandle socket, short events, int32_t timeoutMilliseconds) {
  WSAPOLLFD entry{};
  entry.fd = Native(socket);
  entry.events = events;
  // This is a single call: unlike the POSIX wait, there is no retry after an interrupted call.
  const int result = WSAPoll(&entry, 1, timeoutMilliseconds < 0 ? 0 : timeoutMilliseconds);
  if (result > 0) {
    return 1;
  }
  if (result == 0) {
    lastSocketError = kWsaETimedOut;
    return 0;
  }
  SetFromSystem();
  return -1;
}

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_port = htons(port);
  socketAddress.sin_addr.s_addr = htonl(address);
  return socketAddress;
}

// FIONBIO with a non-zero value switches the socket to non-blocking mode.
bool MakeNonBlocking(SOCKET socket) {
  u_long on = 1;
  return ioctlsocket(socket, FIONBIO, &on) == 0;
}

}  // namespace

uint32_t GetLastSocketError() { return lastSocketError; }

void SetLastSocketError(uint32_t code) { lastSocketError = code; }

SocketHandle CreateStreamSocket() {
  StartWinsock();
  const SOCKET created = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (created == INVALID_SOCKET) {
    SetFromSystem();
    return kInvalidSocket;
  }
  BOOL on = TRUE;
  // The condition short-circuits: if the mode switch fails, setsockopt is skipped and the error
  // read is the mode switch's.
  if (!MakeNonBlocking(created) ||
      ::setsockopt(created, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on),
                   sizeof on) != 0) {
    SetFromSystem();
    ::closesocket(created);
    return kInvalidSocket;
  }
  return static_cast<SocketHandle>(created);
}

void CloseSocket(SocketHandle socket) {
  if (socket != kInvalidSocket) {
    ::closesocket(Native(socket));
  }
}

bool ResolveIpv4(std::string_view host, uint32_t& address) {
  if (ParseDottedIpv4(host, address)) {
    return true;
  }
  if (host.empty()) {
    lastSocketError = kWsaHostNotFound;
    return false;
  }
  // getaddrinfo needs Winsock started, and no socket may have been created yet.
  StartWinsock();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string name(host);
  if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    lastSocketError = kWsaHostNotFound;
    return false;
  }
  for (addrinfo* entry = found; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family == AF_INET && entry->ai_addr != nullptr) {
      sockaddr_in socketAddress{};
      std::memcpy(&socketAddress, entry->ai_addr, sizeof socketAddress);
      address = ntohl(socketAddress.sin_addr.s_addr);
      ::freeaddrinfo(found);
      return true;
    }
  }
  ::freeaddrinfo(found);
  lastSocketError = kWsaHostNotFound;
  return false;
}

bool ConnectSocket(SocketHandle socket, uint32_t address, uint16_t port,
                   int32_t timeoutMilliseconds) {
  const sockaddr_in socketAddress = MakeAddress(address, port);
  if (::connect(Native(socket), reinterpret_cast<const sockaddr*>(&socketAddress),
                sizeof socketAddress) == 0) {
    return true;
  }
  // Read at once, before any other call can replace it.
  const int error = WSAGetLastError();
  // A non-blocking connect usually ends with WSAEWOULDBLOCK, and only then, or when in progress,
  // is it waited on.
  if (error != WSAEWOULDBLOCK && error != WSAEINPROGRESS) {
    lastSocketError = static_cast<uint32_t>(error);
    return false;
  }
  // A refused connect shows as an error event rather than as writable.
  WSAPOLLFD entry{};
  entry.fd = Native(socket);
  entry.events = POLLOUT;
  // Polled directly rather than through WaitFor, so revents stays available for the check below.
  const int ready = WSAPoll(&entry, 1, timeoutMilliseconds < 0 ? 0 : timeoutMilliseconds);
  if (ready == 0) {
    lastSocketError = kWsaETimedOut;
    return false;
  }
  if (ready < 0) {
    SetFromSystem();
    return false;
  }
  int socketError = 0;
  int length = sizeof socketError;
  // SO_ERROR gives the outcome of the background connect, for example WSAECONNREFUSED.
  if (::getsockopt(Native(socket), SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&socketError),
                   &length) != 0) {
    SetFromSystem();
    return false;
  }
  if (socketError != 0) {
    lastSocketError = static_cast<uint32_t>(socketError);
    return false;
  }
  // Even with SO_ERROR at 0, an error or hang-up event without POLLOUT counts as refused.
  if ((entry.revents & (POLLERR | POLLHUP)) != 0 && (entry.revents & POLLOUT) == 0) {
    lastSocketError = kWsaEConnectionRefused;
    return false;
  }
  return true;
}

int32_t SendAll(SocketHandle socket, const char* data, int32_t length,
                int32_t timeoutMilliseconds) {
  int32_t sent = 0;
  while (sent < length) {
    // No MSG_NOSIGNAL is needed, since Winsock raises no signal for a closed peer.
    const int count = ::send(Native(socket), data + sent, length - sent, 0);
    if (count > 0) {
      sent += count;
      continue;
    }
    if (count < 0 && WSAGetLastError() == WSAEWOULDBLOCK) {
      // Each stall pauses 100 ms and then waits the full timeout again, so the limit is per stall,
      // not for the whole send.
      std::this_thread::sleep_for(std::chrono::milliseconds(kWouldBlockPauseMilliseconds));
      if (WaitFor(socket, POLLOUT, timeoutMilliseconds) <= 0) {
        // Returns the partial count with the wait's error set.
        return sent;
      }
      continue;
    }
    // A zero return is reported as aborted, and any other failure keeps Winsock's own number.
    if (count == 0) {
      lastSocketError = kWsaEConnectionAborted;
    } else {
      SetFromSystem();
    }
    return sent;
  }
  return sent;
}

int32_t ReceiveSome(SocketHandle socket, char* buffer, int32_t capacity,
                    int32_t timeoutMilliseconds) {
  if (capacity <= 0) {
    lastSocketError = kWsaEInvalid;
    return 0;
  }
  for (;;) {
    if (WaitFor(socket, POLLIN, timeoutMilliseconds) <= 0) {
      return 0;
    }
    const int count = ::recv(Native(socket), buffer, capacity, 0);
    if (count > 0) {
      return count;
    }
    // A zero count means the peer shut down its side.
    if (count == 0) {
      lastSocketError = kWsaEConnectionAborted;
      return 0;
    }
    // On readiness without data, pause and then wait again with the full timeout.
    if (WSAGetLastError() == WSAEWOULDBLOCK) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kWouldBlockPauseMilliseconds));
      continue;
    }
    SetFromSystem();
    return 0;
  }
}

SocketHandle ListenOnLoopback(uint16_t port, uint16_t& boundPort) {
  const SocketHandle listener = CreateStreamSocket();
  if (listener == kInvalidSocket) {
    return kInvalidSocket;
  }
  sockaddr_in socketAddress = MakeAddress(INADDR_LOOPBACK, port);
  int length = sizeof socketAddress;
  // getsockname reads back the real port, so port 0 reports the one the system chose.
  if (::bind(Native(listener), reinterpret_cast<const sockaddr*>(&socketAddress), length) != 0 ||
      ::listen(Native(listener), SOMAXCONN) != 0 ||
      ::getsockname(Native(listener), reinterpret_cast<sockaddr*>(&socketAddress), &length) != 0) {
    SetFromSystem();
    CloseSocket(listener);
    return kInvalidSocket;
  }
  boundPort = ntohs(socketAddress.sin_port);
  return listener;
}

SocketHandle AcceptConnection(SocketHandle listener, int32_t timeoutMilliseconds) {
  for (;;) {
    if (WaitFor(listener, POLLIN, timeoutMilliseconds) <= 0) {
      return kInvalidSocket;
    }
    const SOCKET accepted = ::accept(Native(listener), nullptr, nullptr);
    if (accepted != INVALID_SOCKET) {
      // Set explicitly so that accepted sockets are non-blocking like those from
      // CreateStreamSocket. On failure the socket is closed and kInvalidSocket is returned.
      if (!MakeNonBlocking(accepted)) {
        SetFromSystem();
        ::closesocket(accepted);
        return kInvalidSocket;
      }
      return static_cast<SocketHandle>(accepted);
    }
    // Would-block means the pending connection went away between poll and accept, so the loop
    // waits again.
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
      SetFromSystem();
      return kInvalidSocket;
    }
  }
}

}  // namespace platform
