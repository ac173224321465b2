/*
 * Holds the costume engine's shared pieces: the single instance with its downloader timeouts, the
 * game and cooked folders derived from the configured game location, a stop flag that also cancels
 * a running download, and progress reports to the swap window.
 */
#include "engine/cloth_manager.h"

#include "engine/game_folders.h"
#include "engine/journal_recovery.h"
#include "platform/window_messages.h"
#include "settings/process_values.h"

namespace engine {

ClothManager& ClothManager::Instance() {
  // A function-local static is built once even when two threads make the first call together.
  static ClothManager instance;
  return instance;
}

ClothManager::ClothManager() {
  m_downloader.m_connectTimeout = 1000;
  m_downloader.m_receiveTimeout = 2000;
  m_downloader.m_sendTimeout = 2000;
}

// Cuts out every occurrence of the launcher part, searching again from where the last one was cut.
// For example, "D:/Game/tcls/launcher.exe" becomes "D:/Game/".
std::string GameRootOf(const std::string& gamePath) {
  std::string root = gamePath;
  for (std::size_t found = root.find(kLauncherSuffix); found != std::string::npos;
       found = root.find(kLauncherSuffix, found)) {
    root.erase(found, kLauncherSuffix.size());
  }
  return root;
}

std::string ClothManager::GetGameRoot() const { return GameRootOf(settings::g_strGamePath); }

std::string ClothManager::GetCookedDirectory() const {
  return GetGameRoot() + std::string(kCookedSuffix);
}

void ClothManager::RequestStop() {
  // The stop is set first, so that no new download starts; the second store ends one already
  // running.
  m_stopRequested.store(1);
  m_downloader.m_cancel.store(1);
}

void ClothManager::ClearStopRequest() { m_stopRequested.store(0); }

bool ClothManager::IsStopRequested() const { return m_stopRequested.load() != 0; }

bool ClothManager::FinishInterruptedWork() { return engine::FinishInterruptedWork(); }

void ClothManager::SendSwapStatus(int32_t progress, SwapStatus status) {
  // The stored progress already matches before the window handles the message.
  m_progress = progress;
  platform::SendMessage(settings::m_hSwapWnd.load(), platform::WM_SWAP_STATUS,
                        static_cast<platform::WParam>(progress),
                        static_cast<platform::LParam>(status));
}

}  // namespace engine
