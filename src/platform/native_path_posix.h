#pragma once

#include <string>
#include <string_view>

// What the POSIX backend shares between its path and file code: the system's file names are
// UTF-8 bytes, while the program's texts are in the system code page.
namespace platform::posix {

// Program text to the bytes the system takes (unchanged when the system code page is UTF-8).
std::string ToSystemBytes(std::string_view text);
// A name or path read back from the system to the system code page.
std::string FromSystemBytes(std::string_view bytes);

// Separators unified to "/" and every component that does not exist with its exact name replaced
// by the existing entry whose name differs only in ASCII case; input and output are system bytes.
std::string ResolveSystemPath(std::string_view systemPath);

}  // namespace platform::posix
