#include <io.h>
#include <stdlib.h>
#include <windows.h>

#include "platform/console.h"

namespace platform {

bool IsTerminal(std::FILE* stream) { return _isatty(_fileno(stream)) != 0; }

bool SetEnvironmentValue(const std::string& name, const std::string& value) {
  // Both the C runtime's copy, which getenv reads, and the process block, which children inherit.
  return _putenv_s(name.c_str(), value.c_str()) == 0 &&
         SetEnvironmentVariableA(name.c_str(), value.c_str()) != 0;
}

}  // namespace platform
