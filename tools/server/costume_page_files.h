#pragma once

#include <string_view>
#include <vector>

namespace vestra_server {

// The costume page as this source tree ships it (the files of tools/server/page), kept in the
// programs at build time: the demo world installs them in its server folder and vestra-server
// falls back to them when its folder has none.
struct PageFile {
  const char* name;
  std::string_view bytes;
};

const std::vector<PageFile>& CostumePageFiles();

}  // namespace vestra_server
