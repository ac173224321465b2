#pragma once

#include <string_view>

namespace upgrade {

// Whether a relative path holds a ".." component, either separator counting.
bool HasParentComponent(std::string_view relative);

}  // namespace upgrade
