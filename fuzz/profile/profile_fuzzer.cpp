// Feeds arbitrary bytes to the profile reader and writer as an INI file, under the code pages
// whose trail bytes can look like "[", "]" or "=".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "platform/profile.h"

namespace {

// Makes, once per process, a temporary folder with a random name and returns the path of one INI
// file in it, which every run overwrites.
const std::string& FuzzFile() {
  static const std::string path = [] {
    std::random_device entropy;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("vestra-profile-fuzz-" + std::to_string(entropy()));
    std::filesystem::create_directories(folder);
    // The folder text is kept in a static because the atexit handler is a captureless lambda and
    // cannot hold the local path.
    static const std::string folderText = folder.string();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(folderText, ignored);
    });
    return (folder / "Config.ini").string();
  }();
  return path;
}

constexpr uint32_t kCodePages[] = {65001, 936, 932, 950};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) {
    return 0;
  }
  // The first byte chooses the system code page, so the same file bytes are parsed under different
  // multi-byte rules.
  platform::SetSystemCodePage(kCodePages[data[0] % std::size(kCodePages)]);
  const std::string_view content(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string& path = FuzzFile();
  {
    // Scoped so the stream is flushed and closed before the profile functions open the file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }

  // Reuses the first byte to give sizes 0 to 16; a value must leave room for a terminator, so size
  // 5 allows at most 4 characters and size 0 allows none.
  const std::size_t bufferSize = data[0] % 17;
  const std::string value =
      platform::ReadProfileString(path, "profile", "GamePath", "", bufferSize);
  if (bufferSize == 0 ? !value.empty() : value.size() >= bufferSize) {
    std::abort();
  }
  // The section differs from "profile" only in case; the result is ignored, and the read only has
  // to survive the input.
  platform::ReadProfileInt(path, "Profile", "CloseToExit", 0);

  // Whatever the file held, a written value must read back.
  if (!platform::WriteProfileString(path, "profile", "GamePath", "written")) {
    std::abort();
  }
  // Written as "profile"/"GamePath" but read as "PROFILE"/"gamepath", so section and key lookup
  // must ignore case.
  if (platform::ReadProfileString(path, "PROFILE", "gamepath", "", 260) != "written") {
    std::abort();
  }
  // Adds another section whose negative count must read back as a signed integer.
  if (!platform::WriteProfileString(path, "added", "Count", "-42")) {
    std::abort();
  }
  if (platform::ReadProfileInt(path, "added", "count", 0) != -42) {
    std::abort();
  }
  return 0;
}
