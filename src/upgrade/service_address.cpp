/*
 * Picks the version service address: a non-empty environment override first, else a fixed local
 * default followed by kServicePath.
 */
#include "upgrade/service_address.h"

#include <cstdlib>

#include "upgrade/service_names.h"

namespace upgrade {

std::string BuiltInServiceUrl() {
  const char* configured = std::getenv(kServiceUrlVariable);
  if (configured != nullptr && *configured != '\0') {
    return configured;
  }
  return "http://127.0.0.1:8510" + std::string(kServicePath);
}

}  // namespace upgrade
