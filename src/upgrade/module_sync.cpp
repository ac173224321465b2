#include <string>

#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "support/crypto/file_md5.h"
#include "support/module_paths.h"
#include "support/xml/xml_document.h"
#include "upgrade/tool_upgrade.h"

namespace upgrade {
namespace {

// The digest each unpacked module's archive had when it was installed, shared with the engine.
constexpr std::string_view kInstalledRecordName = "fmkey";
constexpr std::string_view kInstalledRecordSection = "value";
constexpr std::size_t kInstalledRecordBufferSize = 512;

// The service may write its digests in upper case, ours are lower case: a digest is the same
// whatever the case of its letters.
bool SameDigest(std::string_view local, std::string_view announced) {
  return platform::EqualsIgnoringCase(local, announced);
}

}  // namespace

int CToolUpgrade::SyncModuleList() {
  const std::string path = ModuleListPath();
  const std::string localMd5 = support::FileMd5(path);
  if (localMd5.empty() || !SameDigest(localMd5, m_moduleListMd5)) {
    return DownloadFile(m_moduleListUrl, path);
  }
  return 0;
}

int CToolUpgrade::CollectChangedModules() {
  const std::string path = ModuleListPath();
  support::XmlDocument list;
  std::string changed;
  if (platform::PathExists(path) && list.LoadFile(path)) {
    const std::string folder = support::GetModuleDirectory();
    const std::string record = folder + std::string(kInstalledRecordName);
    list.ResetPosition();
    if (list.FindElement("AddOnList") && list.EnterElement()) {
      while (list.FindElement("P")) {
        const std::string name = list.GetAttribute("Folder") + list.GetAttribute("FileNAME");
        const std::string unzip = list.GetAttribute("IsUnzip");
        const std::string current =
            unzip == "1" ? platform::ReadProfileString(record, kInstalledRecordSection, name, "",
                                                       kInstalledRecordBufferSize)
                         : support::FileMd5(folder + name);
        if (!SameDigest(current, list.GetAttribute("md5"))) {
          changed += name + "|" + unzip + "|";
        }
      }
    }
  }
  while (!changed.empty() && changed.back() == '|') {
    changed.pop_back();
  }
  SetField(m_block.m_changedModules, changed);
  return changed.empty() ? 0 : 1;
}

}  // namespace upgrade
