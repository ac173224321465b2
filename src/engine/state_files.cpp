#include "engine/state_files.h"

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/profile.h"
#include "support/module_paths.h"

namespace engine {

std::string StateFilePath() { return support::GetModuleDirectory() + std::string(kStateFileName); }

std::string PackIndexPath() {
  return support::GetModuleDirectory() + std::string(kPackIndexFileName);
}

std::string PackRecordPath() {
  return support::GetModuleDirectory() + std::string(kPackRecordFileName);
}

bool EnterStateList(support::XmlDocument& state, std::string_view list) {
  state.ResetPosition();
  return state.FindElement("CONFIG") && state.EnterElement() && state.FindElement(list) &&
         state.EnterElement();
}

bool SaveStateFile(support::XmlDocument& state) {
  const std::string target = StateFilePath();
  const std::string temporary = target + "." + std::to_string(platform::GetTickCount()) + ".tmp";
  if (!state.SaveFile(temporary)) {
    platform::RemoveFile(temporary);
    return false;
  }
  if (!platform::ReplacePath(temporary, target)) {
    platform::RemoveFile(temporary);
    return false;
  }
  return true;
}

bool IsStateFileUnreadable(const support::XmlDocument& state) {
  const std::string path = StateFilePath();
  return state.GetDocument().empty() && platform::GetFileSize(path) > 0 &&
         !platform::OpenFile(path, "rb");
}

void LookUpPack(std::string_view moduleFileName, std::string& folder, std::string& md5) {
  folder.clear();
  md5.clear();
  support::XmlDocument index;
  if (!index.LoadFile(PackIndexPath())) {
    return;
  }
  index.ResetPosition();
  if (!index.FindElement("AddOnList") || !index.EnterElement()) {
    return;
  }
  while (index.FindElement("P")) {
    if (index.GetAttribute("FileNAME") == moduleFileName) {
      folder = index.GetAttribute("Folder");
      md5 = index.GetAttribute("md5");
      return;
    }
  }
}

void WritePackRecord(std::string_view key, std::string_view md5) {
  platform::WriteProfileString(PackRecordPath(), kPackRecordSection, key, md5);
}

}  // namespace engine
