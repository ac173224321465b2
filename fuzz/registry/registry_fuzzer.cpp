// Feeds arbitrary bytes to the registry reader as a Wine prefix's user.reg.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/registry.h"

namespace {

// A private prefix folder for this fuzzing run, named in WINEPREFIX.
const std::string& FuzzPrefix() {
  // Built once per process: a randomly named temporary folder with a dosdevices/c: link to the
  // root, exported in WINEPREFIX before any read.
  static const std::string prefix = [] {
    std::random_device entropy;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("vestra-registry-fuzz-" + std::to_string(entropy()));
    std::filesystem::create_directories(folder / "dosdevices");
    std::error_code ignored;
    // A failure to make the link is ignored, so the run goes on.
    std::filesystem::create_directory_symlink("/", folder / "dosdevices" / "c:", ignored);
    setenv("WINEPREFIX", folder.c_str(), 1);
    // Cleanup reads the prefix back from the environment because the captureless handler cannot
    // hold the folder.
    std::atexit([] {
      std::error_code error;
      std::filesystem::remove_all(std::getenv("WINEPREFIX"), error);
    });
    return folder.string();
  }();
  return prefix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    // Each input replaces user.reg whole; the scope closes the file before it is read.
    std::ofstream out(FuzzPrefix() + "/user.reg", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string value;
  // Results are ignored, so only that reading does not crash is checked; the second call uses an
  // empty value name.
  platform::ReadCurrentUserString("Software\\Tencent\\BNS", "setup", value);
  platform::ReadCurrentUserString("A", "", value);
  return 0;
}
