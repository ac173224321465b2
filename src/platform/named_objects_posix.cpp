/*
 * Builds the names of shared objects. For uid 1000 on DISPLAY ":0", the event "a/b" becomes
 * "/vestra.u1000.d:0.e.a_b". A non-empty override replaces the user and display parts, whatever
 * the scope.
 */
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/named_objects.h"
#include "platform/shared_object_posix.h"

namespace platform {
namespace {

// A file name part: "/" would make a path of it.
std::string Flattened(std::string_view text) {
  std::string flat(text);
  for (char& c : flat) {
    if (c == '/') {
      c = '_';
    }
  }
  return flat;
}

}  // namespace

std::string ObjectNamespacePrefix(ObjectScope scope) {
  const char* override = std::getenv(kObjectNamespaceVariable);
  if (override != nullptr && *override != '\0') {
    return "vestra." + Flattened(override) + ".";
  }
  std::string prefix = "vestra.u" + std::to_string(getuid()) + ".";
  if (scope == ObjectScope::UserAndDisplay) {
    const char* display = std::getenv("DISPLAY");
    // With DISPLAY unset the part is just "d.", which all display-less processes of the user
    // share.
    prefix += "d" + Flattened(display != nullptr ? display : "") + ".";
  }
  return prefix;
}

namespace posix {

std::string SharedObjectName(char kind, std::string_view name, ObjectScope scope) {
  return "/" + ObjectNamespacePrefix(scope) + kind + "." + Flattened(name);
}

}  // namespace posix
}  // namespace platform
