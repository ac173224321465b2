/*
 * Parses the changed-module record into name and unzip pairs, and checks a module name before it
 * is joined to a folder.
 */
#include "upgrade/changed_modules.h"

#include "platform/paths.h"
#include "support/split_string.h"
#include "upgrade/parent_component.h"

namespace upgrade {

std::vector<ChangedModule> ParseChangedModules(std::string_view record) {
  std::vector<std::string> fields;
  support::SplitString(record, '|', fields);
  std::vector<ChangedModule> modules;
  // Fields are read in pairs: "a.dat|1|b.dat" gives a.dat zipped and b.dat not, because b.dat has
  // no unzip field.
  for (std::size_t i = 0; i < fields.size(); i += 2) {
    modules.push_back({fields[i], i + 1 < fields.size() && fields[i + 1] == "1"});
  }
  return modules;
}

bool IsModuleNameInsideFolder(std::string_view name) {
  // Names that are empty, begin with a separator or have a drive such as "C:x" are refused.
  if (name.empty() || platform::IsPathSeparator(name[0]) || (name.size() > 1 && name[1] == ':')) {
    return false;
  }
  return !HasParentComponent(name);
}

}  // namespace upgrade
