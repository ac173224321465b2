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

// Below this depth a walk down the stack costs little, so the names are not counted.
constexpr std::size_t kCountedDepth = 16;

}  // namespace

uint64_t OpenTagStack::Key(std::string_view name) const {
  NameHash hash(ignoreCase_);
  for (const char ch : name) {
    hash.Add(ch);
  }
  return hash.Key();
}

void OpenTagStack::Count(const Entry& entry) {
  const uint64_t key = Key(text_.substr(entry.nameOffset, entry.nameLength));
  keys_.push_back(key);
  ++openKeys_[key];
}

void OpenTagStack::Push(uint32_t record, std::size_t nameOffset, std::size_t nameLength) {
  entries_.push_back({record, nameOffset, nameLength});
  if (counting_) {
    Count(entries_.back());
  }
}

void OpenTagStack::Truncate(std::size_t keep) {
  while (entries_.size() > keep) {
    if (counting_) {
      // Every open tag's key is counted, so the key is always there.
      const auto found = openKeys_.find(keys_.back());
      if (found != openKeys_.end() && --found->second == 0) {
        openKeys_.erase(found);
      }
      keys_.pop_back();
    }
    entries_.pop_back();
  }
}

bool OpenTagStack::MayMatch(std::string_view endName) {
  if (!counting_) {
    if (entries_.size() < kCountedDepth) {
      return true;
    }
    // Counting what is open now costs no more than pushing it did.
    counting_ = true;
    for (const Entry& entry : entries_) {
      Count(entry);
    }
  }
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
