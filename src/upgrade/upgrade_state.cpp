/*
 * Stores the check values in "ToolUpgrade.dat", each enciphered under the state key, and settles
 * each value between the service's answer and that file.
 */
#include "upgrade/upgrade_state.h"

#include "platform/profile.h"
#include "support/crypto/hex_text.h"
#include "support/module_paths.h"
#include "upgrade/service_names.h"

namespace upgrade {
namespace {

constexpr std::size_t kValueBufferSize = 1024;

}  // namespace

std::string StateFilePath() { return support::GetModuleDirectory() + std::string(kStateFileName); }

void WriteStateValue(std::string_view key, std::string_view value) {
  platform::WriteProfileString(StateFilePath(), kStateSection, key,
                               support::EncryptText(value, kStateKey));
}

std::string ReadStateValue(std::string_view key) {
  const std::string hex =
      platform::ReadProfileString(StateFilePath(), kStateSection, key, "", kValueBufferSize);
  return support::DecryptText(support::BlowfishCipher(kStateKey), hex);
}

CheckedValue SettleValue(std::string_view name, const std::string& answered,
                         std::initializer_list<std::string_view> writeKeys,
                         std::string_view readKey) {
  CheckedValue settled{std::string(name), answered, false};
  // A non-empty answer wins and is written under every key given, for example both keys when two
  // are passed.
  if (!answered.empty()) {
    for (const std::string_view key : writeKeys) {
      WriteStateValue(key, answered);
    }
    return settled;
  }
  settled.value = ReadStateValue(readKey);
  // The origin mark is set only when the file held something, so an empty answer and an empty file
  // give an empty value marked as not from the file.
  settled.fromStateFile = !settled.value.empty();
  return settled;
}

}  // namespace upgrade
