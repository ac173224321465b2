/*
 * Builds and reads SOCKS 4/4A and SOCKS 5 connect handshakes byte by byte. Each step sends a whole
 * message and then reads exactly the reply's length, so when the handshake succeeds the next byte
 * on the socket comes from the target host. Ports and IPv4 addresses are sent high byte first.
 */
#include "net/socks_handshake.h"

#include <string_view>

namespace {

constexpr uint8_t kSocks4Granted = 90;
constexpr size_t kMaxSocksField = 255;

bool SendBytes(platform::SocketHandle socket, const std::string& bytes, SocksTimeouts timeouts) {
  int32_t length = static_cast<int32_t>(bytes.size());
  return platform::SendAll(socket, bytes.data(), length, timeouts.send) == length;
}

// Reads exactly count bytes, no more, so that nothing of the server's answer is taken away.
bool ReceiveExactly(platform::SocketHandle socket, std::string& bytes, size_t count,
                    SocksTimeouts timeouts) {
  bytes.assign(count, '\0');
  size_t done = 0;
  while (done < count) {
    int32_t got = platform::ReceiveSome(socket, bytes.data() + done,
                                        static_cast<int32_t>(count - done), timeouts.receive);
    // A result of zero or less ends the handshake as failed.
    if (got <= 0) {
      return false;
    }
    done += static_cast<size_t>(got);
  }
  return true;
}

void AppendPort(std::string& bytes, uint16_t port) {
  // High byte first: port 8080 (0x1F90) is sent as 0x1F, 0x90.
  bytes += static_cast<char>(port >> 8);
  bytes += static_cast<char>(port & 0xFF);
}

void AppendAddress(std::string& bytes, uint32_t address) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes += static_cast<char>(address >> shift & 0xFF);
  }
}

uint8_t Byte(const std::string& bytes, size_t index) { return static_cast<uint8_t>(bytes[index]); }

bool ContainsZero(std::string_view text) { return text.find('\0') != std::string_view::npos; }

}  // namespace

bool Socks4Connect(platform::SocketHandle socket, const std::string& host, uint16_t port,
                   const std::string& userId, bool allowRemoteName, SocksTimeouts timeouts) {
  // A zero inside a field would end it early and shift the rest of the request.
  if (ContainsZero(userId) || ContainsZero(host)) {
    return false;
  }
  uint32_t address = 0;
  bool resolved = platform::ResolveIpv4(host, address);
  if (!resolved && !allowRemoteName) {
    return false;
  }
  std::string request;
  // Version 4 and command 1 (connect), followed by the port, the address, the user id and the user
  // id's terminating zero.
  request += '\x04';
  request += '\x01';
  AppendPort(request, port);
  AppendAddress(request, resolved ? address : 0x00000001);
  request += userId;
  request += '\0';
  if (!resolved) {
    request += host;
    request += '\0';
  }
  std::string reply;
  // The SOCKS 4 reply is 8 bytes long. A second byte of 90 means the request was granted.
  return SendBytes(socket, request, timeouts) && ReceiveExactly(socket, reply, 8, timeouts) &&
         Byte(reply, 1) == kSocks4Granted;
}

bool Socks5Connect(platform::SocketHandle socket, const std::string& host, uint16_t port,
                   bool useAuth, const std::string& user, const std::string& password,
                   SocksTimeouts timeouts) {
  // Offers method 0 (no authentication) alone, or methods 0 and 2 (user name and password) when
  // useAuth is set.
  std::string greeting =
      useAuth ? std::string("\x05\x02\x00\x02", 4) : std::string("\x05\x01\x00", 3);
  std::string reply;
  if (!SendBytes(socket, greeting, timeouts) || !ReceiveExactly(socket, reply, 2, timeouts)) {
    return false;
  }
  // Any method other than 0, or other than 2 when authentication was offered, ends the handshake.
  // This includes 0xFF, which means no method was acceptable.
  uint8_t method = Byte(reply, 1);
  if (method == 2 && useAuth) {
    // The lengths are single bytes; a longer name could not be sent faithfully.
    if (user.size() > kMaxSocksField || password.size() > kMaxSocksField) {
      return false;
    }
    std::string login;
    // Sub-negotiation version 1, then each field preceded by its one-byte length. A second reply
    // byte of 0 means the login was accepted.
    login += '\x01';
    login += static_cast<char>(user.size());
    login += user;
    login += static_cast<char>(password.size());
    login += password;
    if (!SendBytes(socket, login, timeouts) || !ReceiveExactly(socket, reply, 2, timeouts) ||
        Byte(reply, 1) != 0) {
      return false;
    }
  } else if (method != 0) {
    return false;
  }

  // Version 5, command 1 (connect) and a reserved zero, followed by the address type. Type 1 is an
  // IPv4 address resolved here, and type 3 is a name that the proxy resolves.
  std::string request("\x05\x01\x00", 3);
  uint32_t address = 0;
  if (platform::ResolveIpv4(host, address)) {
    request += '\x01';
    AppendAddress(request, address);
  } else {
    if (host.size() > kMaxSocksField) {
      return false;
    }
    request += '\x03';
    request += static_cast<char>(host.size());
    request += host;
  }
  AppendPort(request, port);
  if (!SendBytes(socket, request, timeouts) || !ReceiveExactly(socket, reply, 4, timeouts) ||
      Byte(reply, 1) != 0) {
    return false;
  }
  size_t boundLength = 0;
  // The bound address in the reply has a length set by its type: 4 bytes for IPv4, 16 for IPv6, or
  // a one-byte length for a name. It is read together with the 2-byte port and then dropped. For
  // example, type 3 with a length of 11 reads 13 more bytes.
  switch (Byte(reply, 3)) {
    case 1:
      boundLength = 4;
      break;
    case 4:
      boundLength = 16;
      break;
    case 3:
      if (!ReceiveExactly(socket, reply, 1, timeouts)) {
        return false;
      }
      boundLength = Byte(reply, 0);
      break;
    default:
      return false;
  }
  return ReceiveExactly(socket, reply, boundLength + 2, timeouts);
}
