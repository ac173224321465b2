#include "app/startup_core.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/process.h"
#include "settings/process_values.h"
#include "support/module_paths.h"
#include "upgrade/pack_check.h"
#include "upgrade/silent_upgrade.h"

namespace app {
namespace {

constexpr auto kScope = platform::ObjectScope::UserAndDisplay;

bool IsSuccessorOfHandOff() {
  return platform::GetCommandLineText().find(upgrade::kStagedCopyMarker) != std::string::npos;
}

// A staged copy is started by the instance it replaces, which lets go of the block just before;
// it may not have ended yet, so the copy waits a while instead of being refused.
void WaitForBlockToBeFree() {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kSuccessorWaitMilliseconds);
  platform::SharedMemory probe;
  while (probe.OpenExisting(kInstanceBlockName, kScope) &&
         std::chrono::steady_clock::now() < deadline) {
    probe.Close();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

bool OpenSharedBlock(std::string_view name, platform::SharedMemory& block) {
  bool existed = false;
  if (!block.CreateOrOpen(name, kScope, kInstanceBlockSize, &existed)) {
    return false;
  }
  return existed;
}

bool StartupCore::TakeInstanceBlock() {
  if (IsSuccessorOfHandOff()) {
    WaitForBlockToBeFree();
  }
  if (!OpenSharedBlock(kInstanceBlockName, m_pInstanceBlock)) {
    // Also when the block could not be made at all: then this start acts as the first.
    return true;
  }
  uint32_t window = 0;
  if (m_pInstanceBlock.size() >= sizeof window) {
    std::memcpy(&window, m_pInstanceBlock.data(), sizeof window);
  }
  if (window != 0 && showRunningInstance) {
    showRunningInstance(window);
  }
  return false;
}

void StartupCore::Run() {
  if (!TakeInstanceBlock()) {
    platform::ExitProcessNow(0);
  }
  const std::vector<std::string> arguments = platform::GetCommandLineArguments();
  settings::g_bHostedLaunch = !arguments.empty() && arguments.front() == kHostedLaunchArgument;
  upgrade::CheckPackVersion();
  upgrade::SilentUpgradeContext context;
  context.beforeSuccessorStarts = [this] { ReleaseInstanceBlock(); };
  if (upgrade::SilentUpgradeEntry("", context) == 0) {
    platform::ExitProcessNow(0);
  }
  // A successor that could not be started leaves this process as the instance.
  if (!m_pInstanceBlock.IsOpen() && !TakeInstanceBlock()) {
    platform::ExitProcessNow(0);
  }
  settings::g_strAppDir = support::GetModuleDirectory();
}

void StartupCore::PublishMainWindow(platform::WindowHandle window) {
  if (m_pInstanceBlock.IsOpen() && m_pInstanceBlock.size() >= sizeof window) {
    std::memcpy(m_pInstanceBlock.data(), &window, sizeof window);
  }
}

void StartupCore::ReleaseInstanceBlock() { m_pInstanceBlock.Close(); }

}  // namespace app
