#pragma once

#include <string>

namespace upgrade {

// The environment variable that points the program at another version service.
inline constexpr const char* kServiceUrlVariable = "VESTRA_SERVICE_URL";

// The version service's address: the environment's VESTRA_SERVICE_URL when set and not empty,
// else our reference service on its default port on this machine.
std::string BuiltInServiceUrl();

}  // namespace upgrade
