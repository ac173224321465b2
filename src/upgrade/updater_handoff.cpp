#include <chrono>
#include <string>
#include <thread>

#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/named_event.h"
#include "support/crypto/file_md5.h"
#include "support/module_paths.h"
#include "upgrade/start_program.h"
#include "upgrade/tool_upgrade.h"

namespace upgrade {
namespace {

constexpr std::string_view kCheckRunArgument = "@_RunForCheckUpdating_@";
constexpr uint32_t kPauseBeforeHandOffMilliseconds = 1000;
// How long the tool waits for the updater to ask it to exit, and then for the updater to end.
constexpr uint32_t kToolExitWaitMilliseconds = 30 * 60 * 1000;
constexpr uint32_t kUpdaterEndWaitMilliseconds = 60 * 1000;
constexpr uint32_t kWaitStepMilliseconds = 100;

bool SameDigest(std::string_view a, std::string_view b) {
  return !a.empty() && platform::EqualsIgnoringCase(a, b);
}

}  // namespace

void CToolUpgrade::StartWorker(int mode) {
  m_worker = std::thread([this, mode] {
    Run(mode);
    m_workerDone = true;
  });
}

bool CToolUpgrade::PauseUnlessStopping(uint32_t milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!m_stopping && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return !m_stopping;
}

void CToolUpgrade::Run(int mode) {
  if (mode == 0) {
    if (CheckVersion() == 0) {
      return;
    }
    SyncModuleList();
    const int changed = CollectChangedModules();
    if (!PauseUnlessStopping(kPauseBeforeHandOffMilliseconds) || changed == 0) {
      return;
    }
  }
  LaunchUpdater(mode);
}

std::string CToolUpgrade::VerifiedUpdaterPath() {
  const std::string path =
      support::GetModuleDirectory() + std::string(FieldText(m_block.m_updaterName));
  // Without an announced digest nothing could tell the updater from anything else.
  if (m_updaterMd5.empty()) {
    return {};
  }
  if (SameDigest(support::FileMd5(path), m_updaterMd5)) {
    return path;
  }
  // Fetched beside the old one, which stays in place until the new one proves to be the
  // announced program.
  const std::string fetched = path + ".download";
  platform::RemoveFile(fetched);
  if (DownloadFile(m_updaterUrl, fetched) == 0 ||
      !SameDigest(support::FileMd5(fetched), m_updaterMd5) || !platform::MarkRunnable(fetched) ||
      !platform::ReplacePath(fetched, path)) {
    platform::RemoveFile(fetched);
    return {};
  }
  return path;
}

int CToolUpgrade::LaunchUpdater(int mode) {
  const std::string updater = VerifiedUpdaterPath();
  if (updater.empty()) {
    return 0;
  }
  std::string argument = "|" + m_mappingName;
  if (!m_blockFits || PublishSharedBlock() == 0) {
    return 0;
  }
  if (mode != 0) {
    argument += kCheckRunArgument;
  }
  // Created and cleared before the updater runs, so that neither an early signal nor a stale
  // one from an earlier run can be mistaken.
  platform::NamedEvent toolExit;
  if (!toolExit.Create(FieldText(m_block.m_toolExitEvent), platform::ObjectScope::User,
                       platform::EventReset::Manual, false) ||
      !toolExit.Reset()) {
    return 0;
  }
  platform::ProcessHandle process;
  if (!StartProgram(updater, argument, process)) {
    return 0;
  }
  bool asked = false;
  for (uint32_t waited = 0; !asked && !m_stopping && waited < kToolExitWaitMilliseconds;
       waited += kWaitStepMilliseconds) {
    asked = toolExit.Wait(kWaitStepMilliseconds) == platform::WaitResult::Signaled;
  }
  if (asked) {
    platform::PostMessage(m_block.m_hMainWnd, platform::kWmClose, 1, 0);
    for (uint32_t waited = 0; !m_stopping && waited < kUpdaterEndWaitMilliseconds;
         waited += kWaitStepMilliseconds) {
      if (process.Wait(kWaitStepMilliseconds) == platform::WaitResult::Signaled) {
        break;
      }
    }
  }
  process.Close();
  return 1;
}

int CToolUpgrade::PublishSharedBlock() {
  return m_mapping.WriteMapping(sizeof m_block, m_mappingName, &m_block);
}

int CToolUpgrade::SignalUpdaterExit() {
  platform::NamedEvent updaterExit;
  if (!updaterExit.Open(FieldText(m_block.m_updaterExitEvent), platform::ObjectScope::User)) {
    return 0;
  }
  return updaterExit.Set() ? 1 : 0;
}

ToolUpgradeBlock* CToolUpgrade::GetSharedBlock() { return &m_block; }

}  // namespace upgrade
