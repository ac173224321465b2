#pragma once

#include <string>
#include <string_view>

// The program keeps its texts in the system code page; the toolkit wants UTF-8.
namespace framework {

std::string ToUtf8(std::string_view systemText);
std::string FromUtf8(std::string_view utf8Text);

}  // namespace framework
