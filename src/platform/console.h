#pragma once

#include <cstdio>
#include <string>

// The little the command-line front needs of its own process: whether output goes to a
// terminal, and its environment.
namespace platform {

// Whether the stream writes to a terminal, where a progress line can be redrawn in place.
bool IsTerminal(std::FILE* stream);

// Sets a variable of the process environment; false when the system refuses it.
bool SetEnvironmentValue(const std::string& name, const std::string& value);

}  // namespace platform
