/*
 * Answers the terminal and environment questions with POSIX isatty and setenv, and always
 * overwrites an existing variable.
 */
#include "platform/console.h"

#include <stdlib.h>
#include <unistd.h>

namespace platform {

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

bool SetEnvironmentValue(const std::string& name, const std::string& value) {
  return setenv(name.c_str(), value.c_str(), 1) == 0;
}

}  // namespace platform
