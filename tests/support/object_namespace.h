#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/named_objects.h"

// A private namespace for shared memory and events, set in this process's environment (and so
// handed to every program it starts), so that tests running side by side never meet.
namespace testing_support {

class PrivateObjectNamespace {
 public:
  PrivateObjectNamespace() {
    static std::atomic<int> counter{0};
    name_ = "t" + std::to_string(getpid()) + "n" + std::to_string(counter++);
    setenv(platform::kObjectNamespaceVariable, name_.c_str(), 1);
  }
  ~PrivateObjectNamespace() { unsetenv(platform::kObjectNamespaceVariable); }
  PrivateObjectNamespace(const PrivateObjectNamespace&) = delete;
  PrivateObjectNamespace& operator=(const PrivateObjectNamespace&) = delete;

  const std::string& name() const { return name_; }

  // The objects of this namespace that exist in the system now.
  std::vector<std::string> Objects() const {
    const std::string prefix = platform::ObjectNamespacePrefix(platform::ObjectScope::User);
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/shm")) {
      const std::string name = entry.path().filename().string();
      if (name.rfind(prefix, 0) == 0) {
        found.push_back(name);
      }
    }
    return found;
  }

 private:
  std::string name_;
};

}  // namespace testing_support
