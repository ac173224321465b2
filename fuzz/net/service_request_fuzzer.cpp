// The version service's reading of a request's "data" field: any bytes must be read without
// touching memory outside the input, and an accepted field always gives back its own nonce.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/service_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view field(reinterpret_cast<const char*>(data), size);
  std::string nonce;
  std::string request;
  if (DecodeServiceRequest(field, "zqpm!@#%^*90817*&3!tv$)(~*gr", nonce, request) &&
      (nonce.size() != kServiceNonceLength || request.size() > size)) {
    __builtin_trap();
  }
  return 0;
}
