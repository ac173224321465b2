#pragma once

#include <string>

#include "cli/command_line.h"

namespace cli {

// Sets the program folder and the process-wide values the engine reads, from the options or
// from the program's own settings files as the main window would. False with a message when the
// program folder cannot be used.
bool SetUpProgram(const CommandLine& line, std::string& error);

}  // namespace cli
