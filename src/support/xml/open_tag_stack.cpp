#include "support/xml/open_tag_stack.h"

#include <random>

namespace support {
namespace {

// Two polynomial hashes modulo primes below 2^31, with bases drawn once per process, so that a
// text cannot be made to collide on purpose; their products stay within 64 bits.
constexpr uint64_t kFirstModulus = 2147483647;
constexpr uint64_t kSecondModulus = 2147483629;

struct HashBases {
  uint64_t first;
  uint64_t second;
};

const HashBases& Bases() {
  static const HashBases bases = [] {
    std::random_device source;
    std::uniform_int_distribution<uint64_t> pick(257, kSecondModulus - 1);
    return HashBases{pick(source), pick(source)};
  }();
  return bases;
}

// Hashes a name byte by byte, folding letter case the way name matching does.
class NameHash {
 public:
  explicit NameHash(bool ignoreCase) : exact_(!ignoreCase), bases_(Bases()) {}

  void Add(char ch) {
    auto byte = static_cast<unsigned char>(ch);
    exact_ = exact_ || byte >= 0x80;
    if (!exact_ && byte >= 'A' && byte <= 'Z') {
      byte = static_cast<unsigned char>(byte + ('a' - 'A'));
    }
    // Plus one, so that a zero byte still changes the value.
    first_ = (first_ * bases_.first + byte + 1) % kFirstModulus;
    second_ = (second_ * bases_.second + byte + 1) % kSecondModulus;
  }

  uint64_t Key() const { return (first_ << 32) | second_; }

 private:
  bool exact_;
  const HashBases& bases_;
  uint64_t first_ = 0;
  uint64_t second_ = 0;
};

bool EndsMatchedPart(char ch) { return ch == '[' || ch == ']'; }

}  // namespace

void OpenTagStack::Push(uint32_t record, std::string_view text, std::size_t nameOffset,
                        std::size_t nameLength) {
  NameHash hash(ignoreCase_);
  for (const char ch : text.substr(nameOffset, nameLength)) {
    hash.Add(ch);
  }
  entries_.push_back({record, nameOffset, nameLength, hash.Key()});
  ++openKeys_[hash.Key()];
}

void OpenTagStack::Truncate(std::size_t keep) {
  while (entries_.size() > keep) {
    // Every open tag's key is counted, so the key is always there.
    const auto found = openKeys_.find(entries_.back().key);
    if (found != openKeys_.end() && --found->second == 0) {
      openKeys_.erase(found);
    }
    entries_.pop_back();
  }
}

bool OpenTagStack::MayMatch(std::string_view endName) const {
  NameHash hash(ignoreCase_);
  for (std::size_t length = 0; length < endName.size(); ++length) {
    if (length > 0 && EndsMatchedPart(endName[length]) && openKeys_.contains(hash.Key())) {
      return true;
    }
    hash.Add(endName[length]);
  }
  return !endName.empty() && openKeys_.contains(hash.Key());
}

}  // namespace support
