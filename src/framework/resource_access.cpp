/*
 * Looks up resource bytes first in a run-time map guarded by one mutex, then in the table embedded
 * at build time, so an added entry hides an embedded one with the same type and number.
 */
#include "framework/resource_access.h"

#include <map>
#include <mutex>
#include <utility>

#include "resource_table.h"

namespace framework {
namespace {

std::mutex g_mutex;

std::map<std::pair<std::string, int>, std::vector<uint8_t>>& Added() {
  // Allocated once and never freed, so it outlives static destruction.
  static auto* added = new std::map<std::pair<std::string, int>, std::vector<uint8_t>>();
  return *added;
}

}  // namespace

std::span<const uint8_t> FindResourceBytes(std::string_view type, int id) {
  {
    std::lock_guard lock(g_mutex);
    auto found = Added().find({std::string(type), id});
    if (found != Added().end()) {
      // The span points at the stored vector and stays valid until AddResource replaces that entry
      // or RemoveResource erases it.
      return found->second;
    }
  }
  for (const resources::BinaryResource& entry : resources::EmbeddedImages()) {
    if (entry.id == id && type == entry.type) {
      return {entry.data, entry.size};
    }
  }
  return {};
}

void AddResource(std::string_view type, int id, std::vector<uint8_t> bytes) {
  std::lock_guard lock(g_mutex);
  Added()[{std::string(type), id}] = std::move(bytes);
}

void RemoveResource(std::string_view type, int id) {
  std::lock_guard lock(g_mutex);
  Added().erase({std::string(type), id});
}

}  // namespace framework
