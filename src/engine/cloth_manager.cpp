#include "engine/cloth_manager.h"

#include "engine/game_folders.h"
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

std::string ClothManager::GetGameRoot() const {
  std::string root = settings::g_strGamePath;
  for (std::size_t found = root.find(kLauncherSuffix); found != std::string::npos;
       found = root.find(kLauncherSuffix, found)) {
    root.erase(found, kLauncherSuffix.size());
  }
  return root;
}

std::string ClothManager::GetCookedDirectory() const {
  return GetGameRoot() + std::string(kCookedSuffix);
}

void ClothManager::SendSwapStatus(int32_t progress, SwapStatus status) {
  m_progress = progress;
  platform::SendMessage(settings::m_hSwapWnd.load(), platform::WM_SWAP_STATUS,
                        static_cast<platform::WParam>(progress),
                        static_cast<platform::LParam>(status));
}

}  // namespace engine
