#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The receive buffer of one connection: a 10240-byte ring that is refilled from its source only
// when it is empty. Header lines are taken from it byte by byte, body blocks in one piece.
class RecvRing {
 public:
  static constexpr int32_t kCapacity = 10240;

  // Fills buffer with at most capacity bytes; returns the count, or 0 or less when nothing
  // could be read (time-out, error or closed connection).
  using Source = std::function<int32_t(char* buffer, int32_t capacity)>;

  explicit RecvRing(Source source);

  // False when the ring is empty and the source gave nothing.
  bool ReadByte(char& byte);
  // Up to maximum bytes (at most kCapacity); 0 when the ring is empty and the source gave
  // nothing.
  int32_t ReadBlock(char* buffer, int32_t maximum);
  // Up to maximum bytes (any amount): what the ring still holds first, and once it is empty
  // straight from the source into buffer, so that a long body skips the ring's copy and its
  // small receives. 0 as ReadBlock.
  int32_t ReadThrough(char* buffer, int32_t maximum);

 private:
  bool FillWhenEmpty();

  Source source_;
  std::unique_ptr<char[]> data_;
  int32_t count_ = 0;
  int32_t readPosition_ = 0;
  int32_t writePosition_ = 0;
};

enum class HeaderReadResult { kComplete, kReadFailed, kTooLong };

// Longest header line part; a longer line arrives in several parts that are joined again.
inline constexpr size_t kHeaderLinePart = 1023;
// A header larger than this is refused, so that an endless header cannot exhaust memory.
inline constexpr size_t kMaxHeaderText = size_t{64} * 1024;

// Reads header lines up to the empty line. A line ends at "\n", with an optional "\r" before it
// that is dropped; each complete line is appended to header followed by "\r\n".
HeaderReadResult ReadHeaderText(RecvRing& ring, std::string& header);
