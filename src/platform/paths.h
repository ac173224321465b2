#pragma once

#include <string>
#include <string_view>

// Paths with Windows semantics. Callers hand in paths in the system code page, with "\\" or "/"
// as separators; the backend turns them into what the operating system takes.
namespace platform {

// The separator that path constants of the program are written with on this platform.
#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// True for both separators; callers must step by character, not byte, before asking.
constexpr bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The operating system's form of a path: converted from the system code page to the encoding
// the system takes for file names, separators unified and, for every component that does not
// exist with its exact name, the existing entry whose name differs only in ASCII case.
std::string ToNativePath(std::string_view path);

// The folder of the running executable, ending in the separator, in the system code page. The
// environment variable VESTRA_HOME, when set and not empty, takes its place (a relative one
// is taken from the current folder at the time of the call).
std::string GetProgramFolder();

// The folder of the running executable, ending in the separator, whatever VESTRA_HOME says: the
// self-upgrade must know where the program itself lies.
std::string GetExecutableFolder();

// The full file name of the running executable.
std::string GetProgramFileName();

}  // namespace platform
