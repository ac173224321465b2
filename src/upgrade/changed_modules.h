#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace upgrade {

// One module of the changed-module record the tool hands the updater: "name|unzip|name|unzip",
// a name as the module list gives it (its folder in front) and "1" for an archive to unpack.
struct ChangedModule {
  std::string name;
  bool zipped = false;
};

std::vector<ChangedModule> ParseChangedModules(std::string_view record);

// Whether a module name stays below the folder it is put under: not empty, not absolute, no
// drive and no ".." component. The names come from the service's module list.
bool IsModuleNameInsideFolder(std::string_view name);

}  // namespace upgrade
