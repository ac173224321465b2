#pragma once

#include <string>
#include <string_view>

// Names of the kernel objects that processes share (shared memory, events). Windows keeps them
// per session; here a name is scoped per user and, for the single-instance block, per display,
// so that two desktops of one user each run their own instance.
namespace platform {

enum class ObjectScope {
  User,            // every process of this user
  UserAndDisplay,  // every process of this user on the same display
};

// When set and not empty, this variable replaces the user (and display) part of every name, so
// that tests running side by side each get a private namespace.
inline constexpr const char* kObjectNamespaceVariable = "VESTRA_OBJECT_NAMESPACE";

// The prefix of every object name of the current namespace; tests use it to find leftovers.
std::string ObjectNamespacePrefix(ObjectScope scope);

}  // namespace platform
