// Reading a version service response and picking its values apart: any bytes as the whole
// response, and any bytes as the plain text of a well-enciphered reply, must be read without
// touching memory outside the input, and a value found can never be longer than the reply.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/get_param.h"
#include "net/service_codec.h"

namespace {

constexpr std::string_view kKey = "zqpm!@#%^*90817*&3!tv$)(~*gr";
constexpr std::string_view kNonce = "0123ABCD";

void PickValues(const std::string& reply) {
  for (const char* name : {"code", "ModuleListCfgFileMD5", "ModuleListCfgFileURL",
                           "ModuleFileDownBaseURL", "UpgradeMode", ""}) {
    if (GetParam(reply, name).size() > reply.size()) {
      __builtin_trap();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string reply;
  if (ReadServiceResponse(input, kKey, kNonce, reply)) {
    PickValues(reply);
  }
  const std::string wellFormed = EncodeServiceReply(input, kKey, kNonce);
  // The nonce leads the plain text, so a well-enciphered reply is always accepted.
  if (!ReadServiceResponse(wellFormed, kKey, kNonce, reply)) {
    __builtin_trap();
  }
  PickValues(reply);
  return 0;
}
