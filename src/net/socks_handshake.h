#pragma once

#include <cstdint>
#include <string>

#include "platform/sockets.h"

// SOCKS handshakes on a socket already connected to the proxy. Each returns true when the proxy
// has opened the connection to host:port; the replies are read with receiveTimeout, the
// requests sent with sendTimeout.
struct SocksTimeouts {
  int32_t send = 0;
  int32_t receive = 0;
};

// SOCKS 4 needs host to resolve here; SOCKS 4A (allowRemoteName) hands an unresolved name to
// the proxy. userId is sent as the user id.
bool Socks4Connect(platform::SocketHandle socket, const std::string& host, uint16_t port,
                   const std::string& userId, bool allowRemoteName, SocksTimeouts timeouts);

// SOCKS 5; with useAuth the proxy may choose user name and password authentication.
bool Socks5Connect(platform::SocketHandle socket, const std::string& host, uint16_t port,
                   bool useAuth, const std::string& user, const std::string& password,
                   SocksTimeouts timeouts);
