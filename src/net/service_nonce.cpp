#include "net/service_nonce.h"

#include <random>

#include "net/service_codec.h"

// Each of the eight characters is drawn independently. Indices 0 to 15 pick one of the sixteen
// digits and never reach the literal's terminating zero.
std::string MakeServiceNonce() {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::random_device source;
  std::uniform_int_distribution<int> digit(0, 15);
  std::string nonce;
  for (std::size_t i = 0; i < kServiceNonceLength; ++i) {
    nonce += kDigits[digit(source)];
  }
  return nonce;
}
