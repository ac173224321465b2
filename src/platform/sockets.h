#pragma once

#include <cstdint>
#include <string_view>

// IPv4 stream sockets with time-outs, in the manner of Winsock. Every socket is non-blocking;
// the waits are poll waits. A failing call leaves a Winsock error number behind for the calling
// thread (GetLastSocketError), as WSAGetLastError does.
namespace platform {

using SocketHandle = intptr_t;
inline constexpr SocketHandle kInvalidSocket = -1;

inline constexpr uint32_t kWsaEInterrupted = 10004;
inline constexpr uint32_t kWsaEBadFile = 10009;
inline constexpr uint32_t kWsaEAccess = 10013;
inline constexpr uint32_t kWsaEFault = 10014;
inline constexpr uint32_t kWsaEInvalid = 10022;
inline constexpr uint32_t kWsaETooManyFiles = 10024;
inline constexpr uint32_t kWsaEWouldBlock = 10035;
inline constexpr uint32_t kWsaEInProgress = 10036;
inline constexpr uint32_t kWsaENotSocket = 10038;
inline constexpr uint32_t kWsaEMessageSize = 10040;
inline constexpr uint32_t kWsaEAddressInUse = 10048;
inline constexpr uint32_t kWsaEAddressNotAvailable = 10049;
inline constexpr uint32_t kWsaENetworkDown = 10050;
inline constexpr uint32_t kWsaENetworkUnreachable = 10051;
inline constexpr uint32_t kWsaEConnectionAborted = 10053;
inline constexpr uint32_t kWsaEConnectionReset = 10054;
inline constexpr uint32_t kWsaENoBuffers = 10055;
inline constexpr uint32_t kWsaENotConnected = 10057;
inline constexpr uint32_t kWsaEShutdown = 10058;
inline constexpr uint32_t kWsaETimedOut = 10060;
inline constexpr uint32_t kWsaEConnectionRefused = 10061;
inline constexpr uint32_t kWsaEHostUnreachable = 10065;
inline constexpr uint32_t kWsaHostNotFound = 11001;

uint32_t GetLastSocketError();
void SetLastSocketError(uint32_t code);

// A non-blocking IPv4 stream socket with SO_REUSEADDR on; kInvalidSocket on failure.
SocketHandle CreateStreamSocket();
// Closes at once, without a graceful shutdown. kInvalidSocket is ignored.
void CloseSocket(SocketHandle socket);

// A dotted IPv4 address is taken as it stands; otherwise the first IPv4 address of a name
// lookup. The address is in host byte order (127.0.0.1 is 0x7F000001). False with
// kWsaHostNotFound when the name does not resolve.
bool ResolveIpv4(std::string_view host, uint32_t& address);
// True only for the dotted four-number form, which is used without a lookup.
bool ParseDottedIpv4(std::string_view text, uint32_t& address);

// Starts a non-blocking connect and waits up to timeoutMilliseconds for it; kWsaETimedOut when
// the time runs out, the connect error (kWsaEConnectionRefused, ...) otherwise.
bool ConnectSocket(SocketHandle socket, uint32_t address, uint16_t port,
                   int32_t timeoutMilliseconds);

// Sends every byte; when the socket would block it pauses 100 ms and waits up to
// timeoutMilliseconds for room. Returns the count sent, which is less than length after a
// failure (kWsaETimedOut for a time-out).
int32_t SendAll(SocketHandle socket, const char* data, int32_t length, int32_t timeoutMilliseconds);
// Waits up to timeoutMilliseconds for data, then receives at most capacity bytes. Returns the
// count received, or 0 on a time-out (kWsaETimedOut), on a close by the peer without data
// (kWsaEConnectionAborted) or on an error (its number).
int32_t ReceiveSome(SocketHandle socket, char* buffer, int32_t capacity,
                    int32_t timeoutMilliseconds);

// A listening socket on 127.0.0.1; port 0 picks a free port, reported through boundPort.
SocketHandle ListenOnLoopback(uint16_t port, uint16_t& boundPort);
// Waits up to timeoutMilliseconds for a connection; kInvalidSocket on a time-out or error.
SocketHandle AcceptConnection(SocketHandle listener, int32_t timeoutMilliseconds);

}  // namespace platform
