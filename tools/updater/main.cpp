// vestra-updater: the reference updater, served to the tool as "ToolUpdater.exe". Started with
// "|" + the name of the tool's shared memory, it reads the tool's block, fetches every changed
// module from the module base, checks it against the module list, stages it under
// "UpgradeBackup", writes the stage marker last, asks the tool to exit, waits until the tool's
// single-instance block is free and starts the tool again. On any failure it throws the stage
// away and does not ask the tool to exit.
//
// VESTRA_UPDATER_FAULT injects faults for tests:
//   never-signal         stage and marker written, then wait without ever asking the tool to exit
//   stop-after-staging   stage and marker written, then end without asking the tool to exit
//   no-marker            stage written without its marker, then the usual hand-off
// With VESTRA_HOST_LOG set, each stage is appended to that file as "<pid> updater <stage>".

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "app/startup_core.h"
#include "net/http_download.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/named_event.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "support/crypto/file_md5.h"
#include "support/file_tree.h"
#include "support/module_paths.h"
#include "support/xml/xml_document.h"
#include "upgrade/changed_modules.h"
#include "upgrade/silent_upgrade.h"
#include "upgrade/tool_upgrade_block.h"

namespace {

constexpr auto kToolBlockWait = std::chrono::seconds(60);
constexpr auto kNeverSignalWait = std::chrono::minutes(10);

std::atomic<bool> g_endRequested{false};

void RequestEnd(int) { g_endRequested = true; }

void Log(const std::string& stage) {
  const char* path = std::getenv("VESTRA_HOST_LOG");
  if (path == nullptr || *path == '\0') {
    return;
  }
  if (std::FILE* log = std::fopen(path, "a")) {
    std::fprintf(log, "%d updater %s\n", platform::CurrentProcessId(), stage.c_str());
    std::fclose(log);
  }
}

std::string Fault() {
  const char* fault = std::getenv("VESTRA_UPDATER_FAULT");
  return fault != nullptr ? fault : "";
}

// The module list's digest of every module, by the name the stage gives it.
std::map<std::string, std::string> ListedDigests(const std::string& listPath) {
  std::map<std::string, std::string> digests;
  support::XmlDocument list;
  if (!list.LoadFile(listPath)) {
    return digests;
  }
  list.ResetPosition();
  if (list.FindElement("AddOnList") && list.EnterElement()) {
    while (list.FindElement("P")) {
      digests[list.GetAttribute("Folder") + list.GetAttribute("FileNAME")] =
          list.GetAttribute("md5");
    }
  }
  return digests;
}

std::string UrlPath(std::string name) {
  for (char& c : name) {
    if (c == '\\') {
      c = '/';
    }
  }
  return name;
}

// Fetches every changed module into the stage; false at the first that fails or differs from
// the list.
bool StageModules(const upgrade::ToolUpgradeBlock& block, const std::string& toolFolder,
                  const std::string& staging) {
  const std::map<std::string, std::string> digests =
      ListedDigests(toolFolder + std::string(upgrade::FieldText(block.m_moduleListName)));
  const std::string base(upgrade::FieldText(block.m_moduleBaseUrl));
  const std::string exeName(upgrade::FieldText(block.m_exeName));
  for (const auto& [name, zipped] :
       upgrade::ParseChangedModules(upgrade::FieldText(block.m_changedModules))) {
    const auto listed = digests.find(name);
    // A name that leaves the stage would be written anywhere the user may write.
    if (listed == digests.end() || !upgrade::IsModuleNameInsideFolder(name)) {
      return false;
    }
    const std::string staged =
        staging + name + (zipped ? std::string(upgrade::kZippedModuleSuffix) : "");
    platform::CreateFolderTree(support::GetPathDirectory(staged));
    CHttpDownload download;
    if (download.Download(base + UrlPath(name), 1, staged) != CHttpDownload::kComplete ||
        !platform::EqualsIgnoringCase(support::FileMd5(staged), listed->second)) {
      return false;
    }
    // The new executable must run like the one it replaces.
    if (name == exeName && !platform::MarkRunnable(staged)) {
      return false;
    }
  }
  return true;
}

bool WriteMarker(const std::string& staging) {
  const std::string marker = staging + std::string(upgrade::kStageMarkerName);
  const std::string temporary = marker + ".tmp";
  platform::FileHandle file = platform::OpenFile(temporary, "wb");
  if (!file) {
    return false;
  }
  const std::string text = "[" + std::string(upgrade::kStageMarkerSection) + "]\r\n" +
                           std::string(upgrade::kStageMarkerKey) + "=1\r\n";
  const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  file.reset();
  return written && platform::ReplacePath(temporary, marker);
}

void WaitForToolToLetGo() {
  const auto deadline = std::chrono::steady_clock::now() + kToolBlockWait;
  platform::SharedMemory block;
  while (block.OpenExisting(app::kInstanceBlockName, platform::ObjectScope::UserAndDisplay) &&
         std::chrono::steady_clock::now() < deadline) {
    block.Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string argument = argc > 1 ? argv[1] : "";
  if (argument.size() < 2 || argument[0] != '|') {
    std::fprintf(stderr, "usage: ToolUpdater.exe |<shared memory name>\n");
    return 2;
  }
  std::string mappingName = argument.substr(1);
  const std::size_t checkRun = mappingName.find("@_RunForCheckUpdating_@");
  if (checkRun != std::string::npos) {
    mappingName.erase(checkRun);
  }
  Log("start");
  upgrade::ToolUpgradeBlock block;
  {
    platform::SharedMemory mapping;
    if (!mapping.OpenExisting(mappingName, platform::ObjectScope::User) ||
        mapping.size() < sizeof block) {
      Log("no block");
      return 1;
    }
    std::memcpy(&block, mapping.data(), sizeof block);
    // The copy is ours; the tool's stage is judged by the shared memory being held, and it is
    // held for as long as the staging goes on.
    const std::string toolFolder = platform::GetExecutableFolder();
    const std::string staging =
        toolFolder + std::string(upgrade::kStagingFolderName) + platform::kPathSeparator;
    support::DeletePathTree(staging);
    const std::string fault = Fault();
    if (!StageModules(block, toolFolder, staging) ||
        (fault != "no-marker" && !WriteMarker(staging))) {
      Log("failed");
      support::DeletePathTree(staging);
      return 1;
    }
    Log("staged");
    if (fault == "stop-after-staging") {
      return 0;
    }
    if (fault == "never-signal") {
      // Ends on SIGTERM the orderly way, letting go of the tool's shared memory.
      std::signal(SIGTERM, RequestEnd);
      const auto deadline = std::chrono::steady_clock::now() + kNeverSignalWait;
      while (!g_endRequested && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return 0;
    }
    platform::NamedEvent toolExit;
    if (!toolExit.Open(upgrade::FieldText(block.m_toolExitEvent), platform::ObjectScope::User) ||
        !toolExit.Set()) {
      Log("tool gone");
      return 1;
    }
    Log("signalled");
  }
  WaitForToolToLetGo();
  const std::string tool =
      platform::GetExecutableFolder() + std::string(upgrade::FieldText(block.m_exeName));
  platform::ProcessHandle restarted;
  if (!platform::StartProcess(tool, "", "", true, restarted)) {
    Log("restart failed");
    return 1;
  }
  Log("restarted");
  return 0;
}
