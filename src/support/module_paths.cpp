#include "support/module_paths.h"

#include "platform/paths.h"
#include "support/text/char_scan.h"

namespace support {

std::string GetModuleDirectory() {
  // The platform already cuts the executable's file name after its last separator, and honours
  // the VESTRA_HOME override that tests and relocated installs rely on.
  return platform::GetProgramFolder();
}

std::string GetPathDirectory(std::string_view path) {
  std::size_t last = text::FindLastChar(path, '\\');
  if (last == text::npos) {
    last = text::FindLastChar(path, '/');
  }
  if (last == text::npos) {
    return {};
  }
  return std::string(path.substr(0, last + 1));
}

}  // namespace support
