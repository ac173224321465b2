#pragma once

#include <string>

#include "cli/command_line.h"

namespace cli {

// Sets the program folder and the process-wide values the engine reads, from the options or
// from the program's own settings files as the main window would. kExitSuccess, or the exit code
// with a message when the program cannot start (kExitProgramFolder: the folder cannot be made).
int SetUpProgram(const CommandLine& line, std::string& error);

}  // namespace cli
