/*
 * Reports whether a path holds a ".." component, checking it one component at a time.
 */
#include "upgrade/parent_component.h"

#include "platform/paths.h"

namespace upgrade {

bool HasParentComponent(std::string_view relative) {
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    while (end < relative.size() && !platform::IsPathSeparator(relative[end])) {
      ++end;
    }
    // For "a/../b" the components are "a", then "..", so the result is true; "a..b" is a single
    // component and gives false.
    if (relative.substr(start, end - start) == "..") {
      return true;
    }
    if (end == relative.size()) {
      return false;
    }
    start = end + 1;
  }
}

}  // namespace upgrade
