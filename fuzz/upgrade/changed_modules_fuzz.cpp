// Reading arbitrary bytes as the changed-module record the tool hands the updater, and the
// names in it as the updater stages them. No name accepted as inside the stage may be empty,
// absolute, on a drive or hold a ".." component, nor resolve outside the stage; and a record
// written from a list of modules must read back as that list.
//
// The input is taken whole as a record, and also line by line as a list of modules (the low bit
// of a line's first byte says whether the module is zipped, the rest is its name) that is
// written out as the tool writes it and read back.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/paths.h"
#include "upgrade/changed_modules.h"

namespace {

constexpr std::string_view kStage = "/stage/UpgradeBackup/";

void Fail(const char* what, std::string_view name) {
  std::fprintf(stderr, "%s: \"%.*s\"\n", what, static_cast<int>(name.size()), name.data());
  std::abort();
}

void CheckName(std::string_view name) {
  if (!upgrade::IsModuleNameInsideFolder(name)) {
    return;
  }
  if (name.empty() || platform::IsPathSeparator(name[0]) || (name.size() > 1 && name[1] == ':')) {
    Fail("accepted an empty, absolute or drive name", name);
  }
  std::string unified(name);
  for (char& c : unified) {
    if (platform::IsPathSeparator(c)) {
      c = '/';
    }
  }
  if (("/" + unified + "/").find("/../") != std::string::npos) {
    Fail("accepted a name with a \"..\" component", name);
  }
  const std::string staged =
      std::filesystem::path(std::string(kStage) + unified).lexically_normal().string();
  if (staged.compare(0, kStage.size(), kStage) != 0) {
    Fail("accepted a name that leaves the stage", name);
  }
}

// Names the tool could write: no separator of the record and only single-byte characters, so
// that reading back does not depend on the code page.
std::string RecordableName(std::string_view text) {
  std::string name;
  for (char c : text) {
    if (c != '|' && static_cast<unsigned char>(c) < 0x80) {
      name.push_back(c);
    }
  }
  return name;
}

void CheckRoundTrip(std::string_view input) {
  std::vector<upgrade::ChangedModule> written;
  std::size_t start = 0;
  while (start < input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) {
      end = input.size();
    }
    const std::string_view line = input.substr(start, end - start);
    if (!line.empty()) {
      written.push_back({RecordableName(line.substr(1)), (line[0] & 1) != 0});
    }
    start = end + 1;
  }
  std::string record;
  for (const upgrade::ChangedModule& module : written) {
    record += (record.empty() ? "" : "|") + module.name + (module.zipped ? "|1" : "|0");
  }
  const std::vector<upgrade::ChangedModule> read = upgrade::ParseChangedModules(record);
  if (read.size() != written.size()) {
    Fail("read back another number of modules from", record);
  }
  for (std::size_t i = 0; i < read.size(); ++i) {
    if (read[i].name != written[i].name || read[i].zipped != written[i].zipped) {
      Fail("read back another module from", record);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  for (const upgrade::ChangedModule& module : upgrade::ParseChangedModules(input)) {
    CheckName(module.name);
  }
  CheckRoundTrip(input);
  return 0;
}
