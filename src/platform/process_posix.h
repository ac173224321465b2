#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Running a helper program to its end, for the platform's own use.
namespace platform::posix {

// Runs arguments[0] (looked up in PATH when it has no "/") with the others as its arguments, its
// standard streams on /dev/null and the environment changes applied, and waits up to
// timeoutMilliseconds for it. Its exit code; -1 when it could not start, did not exit normally or
// ran out of time (it is then killed).
int RunProgramToEnd(const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& environmentChanges,
                    uint32_t timeoutMilliseconds);

}  // namespace platform::posix
