#pragma once

#include <string>

#include "platform/process.h"

namespace upgrade {

// Starts a program the way the updater and the staged copy are started: a path ending in ".dat"
// or ".download" is first created directly; otherwise (or when that failed) through the shell's
// open, a ".dat" file after a copy to the same path with ".exe" in place of that ending. The
// handle goes to the caller, who closes it. True when a process was started.
bool StartProgram(const std::string& path, const std::string& argument,
                  platform::ProcessHandle& process);

}  // namespace upgrade
