#include "platform/wine_windows_posix.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/code_page.h"
#include "platform/native_path_posix.h"
#include "platform/paths.h"
#include "platform/process_posix.h"
#include "platform/wine_prefix_posix.h"

namespace platform::posix {
namespace {

// Wine's own start-up takes well under a second once its server runs; a helper that takes
// longer than this is stuck.
constexpr uint32_t kHelperTimeoutMilliseconds = 15000;

constexpr int kHelperFound = 0;

// The helper takes its texts as hexadecimal UTF-8, which no locale on the way can alter.
std::string HexUtf8(std::string_view systemText) {
  std::string utf8;
  ConvertCodePage(kCodePageAnsi, kCodePageUtf8, systemText, utf8);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 0xF];
  }
  return hex;
}

}  // namespace

std::string WineWindowHelperPath() {
  const char* configured = std::getenv("VESTRA_WINE_HELPER");
  if (configured != nullptr && *configured != '\0') {
    return configured;
  }
  const std::string program = ToSystemBytes(GetProgramFileName());
  return program.substr(0, program.find_last_of('/') + 1) + "vestra-find-window.exe";
}

bool WinePrefixHasWindow(std::string_view className, std::string_view title) {
  const std::string prefix = ConfiguredWinePrefix();
  if (!IsWineServerRunning(prefix)) {
    return false;
  }
  const std::string helper = WineWindowHelperPath();
  if (access(helper.c_str(), R_OK) != 0) {
    return false;
  }
  const int answer =
      RunProgramToEnd({"wine", helper, HexUtf8(className), HexUtf8(title)},
                      {{"WINEPREFIX", prefix}, {"WINEDEBUG", "-all"}}, kHelperTimeoutMilliseconds);
  return answer == kHelperFound;
}

}  // namespace platform::posix
