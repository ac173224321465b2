#include <cstdlib>
#include <string>

#include "platform/named_objects.h"

namespace platform {

// Windows keeps kernel object names per session already, which is where a user's desktop lives.
std::string ObjectNamespacePrefix(ObjectScope) {
  const char* configured = std::getenv(kObjectNamespaceVariable);
  const std::string space = configured != nullptr ? configured : "";
  return space.empty() ? std::string("Local\\") : "Local\\" + space + ".";
}

}  // namespace platform
