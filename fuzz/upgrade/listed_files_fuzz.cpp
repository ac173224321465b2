// Reading arbitrary bytes as a delete list ("ToolDelFile.key", "delfileconfig.dat"). The list
// comes from outside, so a name it may delete must lie below the program folder, must hold no
// ".." component and must not be an absolute path elsewhere; and deleting what the whole list
// names must leave every file outside the program folder, and the folders inside it, in place.
//
// Each line is judged as it stands and with the program folder in front of it, so that the
// accepted paths are reached at all; the list file holds both forms.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "upgrade/listed_files.h"

namespace {

namespace fs = std::filesystem;

// Files below the program folder, which the list may delete (restored after every run).
const std::vector<std::string> kInsideFiles = {"keep.dat", "sub/mod.dll", "sub/deep/x.bin", "..dat",
                                               "a..b"};
// Files around it, which it may never touch; "programx" shares the folder's name as a prefix.
const std::vector<std::string> kOutsideFiles = {"outside.dat", "programx/f.dat", "programx.dat"};
const std::vector<std::string> kInsideFolders = {"sub", "sub/deep"};

struct Fixture {
  std::string root;
  std::string folder;  // ends in the separator, as the program folder does
  std::string list;
};

void WriteFile(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fputs("x", file);
    std::fclose(file);
  }
}

const Fixture& GetFixture() {
  static const Fixture fixture = [] {
    Fixture made;
    made.root = fs::absolute("fuzz-root").string() + "/";
    made.folder = made.root + "program/";
    made.list = made.root + "list.key";
    for (const std::string& name : kOutsideFiles) {
      WriteFile(made.root + name);
    }
    return made;
  }();
  return fixture;
}

void Fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "%s: \"%s\"\n", what, path.c_str());
  std::abort();
}

bool HasParentComponent(std::string_view relative) {
  std::string unified = "/" + std::string(relative) + "/";
  for (char& c : unified) {
    if (platform::IsPathSeparator(c)) {
      c = '/';
    }
  }
  return unified.find("/../") != std::string::npos;
}

void CheckAccepted(const std::string& path, const Fixture& fixture) {
  if (!upgrade::IsDeletableListedPath(path, fixture.folder)) {
    return;
  }
  if (path.compare(0, fixture.folder.size(), fixture.folder) != 0) {
    Fail("accepted outside the program folder", path);
  }
  const std::string relative = path.substr(fixture.folder.size());
  if (HasParentComponent(relative)) {
    Fail("accepted with a \"..\" component", path);
  }
  // Resolved by the file system (in the form the program opens it), the name must still lie
  // below the program folder.
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(platform::ToNativePath(path), error);
  const std::string inside = fs::weakly_canonical(fixture.folder).string() + "/";
  if (error || resolved.string().compare(0, inside.size(), inside) != 0) {
    Fail("accepted a name that leaves the program folder", path);
  }
  if (!fs::is_regular_file(resolved)) {
    Fail("accepted something that is not a file", path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const Fixture& fixture = GetFixture();
  for (const std::string& name : kInsideFiles) {
    if (!platform::PathExists(fixture.folder + name)) {
      WriteFile(fixture.folder + name);
    }
  }
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string list;
  std::size_t start = 0;
  while (start < input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) {
      end = input.size();
    }
    std::string line(input.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    CheckAccepted(line, fixture);
    CheckAccepted(fixture.folder + line, fixture);
    list += line + "\n" + fixture.folder + line + "\n";
    start = end + 1;
  }
  if (std::FILE* file = std::fopen(fixture.list.c_str(), "wb")) {
    std::fwrite(list.data(), 1, list.size(), file);
    std::fclose(file);
  }
  upgrade::DeleteListedFiles(fixture.list, fixture.folder);
  for (const std::string& name : kOutsideFiles) {
    if (!platform::PathExists(fixture.root + name)) {
      Fail("deleted a file outside the program folder", fixture.root + name);
    }
  }
  if (!platform::PathExists(fixture.list)) {
    Fail("deleted the list itself, which lies outside the program folder", fixture.list);
  }
  for (const std::string& name : kInsideFolders) {
    if (!platform::IsFolder(fixture.folder + name)) {
      Fail("deleted a folder", fixture.folder + name);
    }
  }
  return 0;
}
