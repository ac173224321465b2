#include "engine/safe_names.h"

#include "support/text/char_scan.h"

namespace engine {
namespace {

constexpr std::string_view kSeparators = "\\/";

}  // namespace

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
