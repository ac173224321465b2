/*
 * Implements the socket layer on POSIX sockets. Every socket is created or accepted non-blocking,
 * and each wait is a poll with a deadline. Every failure is translated from errno to a Winsock
 * number, kept in a thread-local slot that GetLastSocketError reads. Send and receive treat a
 * would-block result as a reason to pause and wait again rather than as a failure, so callers only
 * see counts and Winsock codes.
 */
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/sockets.h"

namespace platform {
namespace {

// There is one slot per thread, so a failure on one thread never overwrites another thread's code.
thread_local uint32_t lastSocketError = 0;

// This pause comes before waiting again after a would-block result, so a socket that keeps
// reporting ready without progress does not loop without pause.
constexpr int kWouldBlockPauseMilliseconds = 100;

// errno 0 maps to 0, and any errno without its own case falls back to kWsaEInvalid.
uint32_t SocketErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return 0;
    case EINTR:
      return kWsaEInterrupted;
    case EBADF:
      return kWsaEBadFile;
    case EACCES:
    case EPERM:
      return kWsaEAccess;
    case EFAULT:
      return kWsaEFault;
    case EINVAL:
      return kWsaEInvalid;
    case EMFILE:
    case ENFILE:
      return kWsaETooManyFiles;
    case EAGAIN:
      return kWsaEWouldBlock;
    case EINPROGRESS:
    case EALREADY:
      return kWsaEInProgress;
    case ENOTSOCK:
      return kWsaENotSocket;
    case EMSGSIZE:
      return kWsaEMessageSize;
    case EADDRINUSE:
      return kWsaEAddressInUse;
    case EADDRNOTAVAIL:
      return kWsaEAddressNotAvailable;
    case ENETDOWN:
      return kWsaENetworkDown;
    case ENETUNREACH:
      return kWsaENetworkUnreachable;
    case ECONNABORTED:
      return kWsaEConnectionAborted;
    case ECONNRESET:
    case EPIPE:
      return kWsaEConnectionReset;
    case ENOBUFS:
    case ENOMEM:
      return kWsaENoBuffers;
    case ENOTCONN:
      return kWsaENotConnected;
    case ESHUTDOWN:
      return kWsaEShutdown;
    case ETIMEDOUT:
      return kWsaETimedOut;
    case ECONNREFUSED:
      return kWsaEConnectionRefused;
    case EHOSTUNREACH:
    case EHOSTDOWN:
      return kWsaEHostUnreachable;
    default:
      return kWsaEInvalid;
  }
}

void SetFromErrno() { lastSocketError = SocketErrorFromErrno(errno); }

int Descriptor(SocketHandle socket) { return static_cast<int>(socket); }

// Waits for the events; 1 ready, 0 time-out, -1 error (last socket error set). A negative
// time-out is taken as 0 rather than as "forever", so a bad setting cannot hang a thread.
int WaitFor(SocketHandle socket, short events, int32_t timeoutMilliseconds) {
  pollfd entry{Descriptor(socket), events, 0};
  // The deadline is fixed once, so retries after EINTR wait only for the rest: a 500 ms wait
  // interrupted after 200 ms polls again for about 300.
  auto deadline = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(timeoutMilliseconds < 0 ? 0 : timeoutMilliseconds);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    int result = ::poll(&entry, 1, left.count() < 0 ? 0 : static_cast<int>(left.count()));
    // Readiness includes error and hang-up events, which the caller's next send, recv or SO_ERROR
    // read then reports.
    if (result > 0) {
      return 1;
    }
    if (result == 0) {
      lastSocketError = kWsaETimedOut;
      return 0;
    }
    if (errno != EINTR) {
      SetFromErrno();
      return -1;
    }
  }
}

sockaddr_in MakeAddress(uint32_t address, uint16_t port) {
  sockaddr_in socketAddress{};
  socketAddress.sin_family = AF_INET;
  socketAddress.sin_port = htons(port);
  socketAddress.sin_addr.s_addr = htonl(address);
  return socketAddress;
}

}  // namespace

uint32_t GetLastSocketError() { return lastSocketError; }
void SetLastSocketError(uint32_t code) { lastSocketError = code; }

SocketHandle CreateStreamSocket() {
  // Non-blocking and close-on-exec are set in the same call that creates the descriptor.
  int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (descriptor < 0) {
    SetFromErrno();
    return kInvalidSocket;
  }
  int on = 1;
  // On failure the descriptor is closed here, so the caller gets only kInvalidSocket.
  if (::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
    SetFromErrno();
    ::close(descriptor);
    return kInvalidSocket;
  }
  return descriptor;
}

void CloseSocket(SocketHandle socket) {
  if (socket != kInvalidSocket) {
    ::close(Descriptor(socket));
  }
}

bool ResolveIpv4(std::string_view host, uint32_t& address) {
  if (ParseDottedIpv4(host, address)) {
    return true;
  }
  // An empty name is rejected without a lookup.
  if (host.empty()) {
    lastSocketError = kWsaHostNotFound;
    return false;
  }
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string name(host);
  // getaddrinfo's own error codes are not errno values, so every lookup failure becomes
  // kWsaHostNotFound.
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
  sockaddr_in socketAddress = MakeAddress(address, port);
  if (::connect(Descriptor(socket), reinterpret_cast<const sockaddr*>(&socketAddress),
                sizeof socketAddress) == 0) {
    return true;
  }
  // EINPROGRESS is the usual answer of a non-blocking connect. An interrupted connect also goes on
  // in the background, so both lead to the wait.
  if (errno != EINPROGRESS && errno != EINTR) {
    SetFromErrno();
    return false;
  }
  // WaitFor has already set kWsaETimedOut or the poll error.
  if (WaitFor(socket, POLLOUT, timeoutMilliseconds) <= 0) {
    return false;
  }
  int error = 0;
  socklen_t length = sizeof error;
  // SO_ERROR holds the outcome of the background connect; for example, ECONNREFUSED becomes
  // kWsaEConnectionRefused.
  if (::getsockopt(Descriptor(socket), SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
    SetFromErrno();
    return false;
  }
  if (error != 0) {
    lastSocketError = SocketErrorFromErrno(error);
    return false;
  }
  return true;
}

int32_t SendAll(SocketHandle socket, const char* data, int32_t length,
                int32_t timeoutMilliseconds) {
  int32_t sent = 0;
  while (sent < length) {
    ssize_t count =
        ::send(Descriptor(socket), data + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL);
    if (count > 0) {
      sent += static_cast<int32_t>(count);
      continue;
    }
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // Each stall pauses 100 ms and then waits the full timeout again, so the time limit applies
      // per stall, not to the whole send.
      std::this_thread::sleep_for(std::chrono::milliseconds(kWouldBlockPauseMilliseconds));
      if (WaitFor(socket, POLLOUT, timeoutMilliseconds) <= 0) {
        // A partial count goes back with the wait's error code set.
        return sent;
      }
      continue;
    }
    if (count == 0) {
      lastSocketError = kWsaEConnectionAborted;
    } else {
      SetFromErrno();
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
    ssize_t count = ::recv(Descriptor(socket), buffer, static_cast<size_t>(capacity), 0);
    if (count > 0) {
      return static_cast<int32_t>(count);
    }
    // recv returns 0 here only when the peer has shut down its side.
    if (count == 0) {
      lastSocketError = kWsaEConnectionAborted;
      return 0;
    }
    if (errno == EINTR) {
      continue;
    }
    // On readiness without data, pause and then wait again with the full timeout.
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kWouldBlockPauseMilliseconds));
      continue;
    }
    SetFromErrno();
    return 0;
  }
}

SocketHandle ListenOnLoopback(uint16_t port, uint16_t& boundPort) {
  SocketHandle listener = CreateStreamSocket();
  if (listener == kInvalidSocket) {
    return kInvalidSocket;
  }
  // INADDR_LOOPBACK is in host order, and MakeAddress converts it.
  sockaddr_in socketAddress = MakeAddress(INADDR_LOOPBACK, port);
  socklen_t length = sizeof socketAddress;
  // getsockname reads back the port the system picked when port is 0.
  if (::bind(Descriptor(listener), reinterpret_cast<const sockaddr*>(&socketAddress), length) !=
          0 ||
      ::listen(Descriptor(listener), SOMAXCONN) != 0 ||
      ::getsockname(Descriptor(listener), reinterpret_cast<sockaddr*>(&socketAddress), &length) !=
          0) {
    SetFromErrno();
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
    // accept4 gives the new socket its non-blocking and close-on-exec flags at once.
    int descriptor =
        ::accept4(Descriptor(listener), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (descriptor >= 0) {
      return descriptor;
    }
    // These errors mean the pending connection went away or the wait was interrupted, so the loop
    // waits again with the full timeout.
    if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK && errno != ECONNABORTED) {
      SetFromErrno();
      return kInvalidSocket;
    }
  }
}

}  // namespace platform
