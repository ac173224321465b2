#include "net/recv_ring.h"

#include <algorithm>
#include <cstring>

RecvRing::RecvRing(Source source)
    : source_(std::move(source)), data_(std::make_unique<char[]>(kCapacity)) {}

bool RecvRing::FillWhenEmpty() {
  if (count_ > 0) {
    return true;
  }
  // An empty ring starts over at its beginning, so one receive can use the whole capacity.
  readPosition_ = 0;
  writePosition_ = 0;
  int32_t received = source_(data_.get(), kCapacity);
  if (received <= 0) {
    return false;
  }
  count_ = std::min(received, kCapacity);
  writePosition_ = count_ % kCapacity;
  return true;
}

bool RecvRing::ReadByte(char& byte) {
  if (!FillWhenEmpty()) {
    return false;
  }
  byte = data_[readPosition_];
  readPosition_ = (readPosition_ + 1) % kCapacity;
  --count_;
  return true;
}

int32_t RecvRing::ReadBlock(char* buffer, int32_t maximum) {
  if (maximum <= 0 || !FillWhenEmpty()) {
    return 0;
  }
  int32_t wanted = std::min({maximum, count_, kCapacity});
  int32_t copied = 0;
  while (copied < wanted) {
    int32_t piece = std::min(wanted - copied, kCapacity - readPosition_);
    std::memcpy(buffer + copied, data_.get() + readPosition_, static_cast<size_t>(piece));
    copied += piece;
    readPosition_ = (readPosition_ + piece) % kCapacity;
  }
  count_ -= copied;
  return copied;
}

int32_t RecvRing::ReadThrough(char* buffer, int32_t maximum) {
  if (maximum <= 0) {
    return 0;
  }
  if (count_ > 0) {
    return ReadBlock(buffer, std::min(maximum, kCapacity));
  }
  const int32_t received = source_(buffer, maximum);
  return received > 0 ? std::min(received, maximum) : 0;
}

namespace {

// One part of a line: up to kHeaderLinePart bytes, or fewer when the line ends first.
bool ReadLinePart(RecvRing& ring, std::string& part, bool& lineEnded) {
  part.clear();
  lineEnded = false;
  while (part.size() < kHeaderLinePart) {
    char byte = 0;
    if (!ring.ReadByte(byte)) {
      return false;
    }
    if (byte == '\n') {
      if (!part.empty() && part.back() == '\r') {
        part.pop_back();
      }
      lineEnded = true;
      return true;
    }
    part += byte;
  }
  return true;
}

}  // namespace

HeaderReadResult ReadHeaderText(RecvRing& ring, std::string& header) {
  header.clear();
  std::string part;
  bool atLineStart = true;
  for (;;) {
    bool lineEnded = false;
    if (!ReadLinePart(ring, part, lineEnded)) {
      return HeaderReadResult::kReadFailed;
    }
    // Only a line that is empty from its start ends the header; the empty remainder of a line
    // that filled whole parts merely ends that line.
    if (lineEnded && part.empty() && atLineStart) {
      return HeaderReadResult::kComplete;
    }
    header += part;
    if (lineEnded) {
      header += "\r\n";
    }
    atLineStart = lineEnded;
    if (header.size() > kMaxHeaderText) {
      return HeaderReadResult::kTooLong;
    }
  }
}
