#pragma once

#include <string>
#include <string_view>

// The value of name in a text of name=value pairs joined by "&": from just after "name=" to the
// next "&" or the end; the empty text when the name is absent. Names compare exactly, and a name
// that is only the tail of a longer one does not match.
std::string GetParam(std::string_view text, std::string_view name);
