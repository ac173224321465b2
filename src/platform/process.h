#pragma once

#include <string_view>

// Starting other programs the way the Windows shell starts them, without waiting for them.
namespace platform {

// Starts program (a path in the system code page) with the argument text as its one argument (no
// argument when it is empty), in workingFolder (the program's own folder when empty), and returns
// without waiting. On Linux the start is routed by the file's content: a native executable runs
// directly, a Windows program ("MZ") through wine, anything else is opened with xdg-open. False,
// with the last error set, when the program is missing or could not be started.
bool StartDetachedProgram(std::string_view program, std::string_view argumentText,
                          std::string_view workingFolder = {});

}  // namespace platform
