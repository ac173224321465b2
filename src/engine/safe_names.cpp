#include "engine/safe_names.h"

#include "support/text/char_scan.h"

namespace engine {
namespace {

constexpr std::string_view kSeparators = "\\/";

}  // namespace

bool IsUnsafeRelativePath(std::string_view name) {
  if (name.empty()) {
    return false;
  }
  if (name.front() == '/' || name.front() == '\\' || (name.size() > 1 && name[1] == ':')) {
    return true;
  }
  // Walk the components by character so that a trail byte equal to "\" never splits one.
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = support::text::FindFirstOf(name, kSeparators, start);
    if (end == support::text::npos) {
      end = name.size();
    }
    if (name.substr(start, end - start) == "..") {
      return true;
    }
    start = end + 1;
  }
  return false;
}

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") {
    return false;
  }
  if (support::text::FindFirstOf(name, kSeparators) != support::text::npos) {
    return false;
  }
  return support::text::FindChar(name, ':') == support::text::npos;
}

}  // namespace engine
