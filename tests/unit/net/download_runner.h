#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "net/http_download.h"
#include "platform/window_messages.h"

namespace net_testing {

// What a progress window saw of one DownloadProgress message.
struct SeenProgress {
  int32_t kind = 0;
  int32_t totalSize = 0;
  int32_t doneSize = 0;
  std::string fileName;
};

// Runs Download on a worker thread while the calling thread plays the progress window: it pumps
// messages, records every WM_DOWNLOAD_PROGRESS and lets onProgress react (to cancel, say).
inline int RunWithProgressWindow(CHttpDownload& download, const std::string& url, int force,
                                 const std::string& localPath, std::vector<SeenProgress>& seen,
                                 std::function<void(const DownloadProgress&)> onProgress = {}) {
  platform::WindowHandle window = platform::CreateMessageWindow(
      [&](platform::WindowHandle, uint32_t message, platform::WParam wParam,
          platform::LParam lParam) -> platform::LResult {
        if (message == platform::WM_DOWNLOAD_PROGRESS && wParam == 2) {
          const auto& progress = *reinterpret_cast<const DownloadProgress*>(lParam);
          seen.push_back({progress.kind, progress.totalSize, progress.doneSize, progress.fileName});
          if (onProgress) {
            onProgress(progress);
          }
        } else if (message == platform::kWmClose) {
          platform::PostQuitMessage(0);
        }
        return 0;
      });
  download.m_notify = 1;
  download.m_notifyWindow = window;
  download.m_notifyMessage = platform::WM_DOWNLOAD_PROGRESS;
  int result = -1;
  std::thread worker([&] {
    result = download.Download(url, force, localPath);
    platform::PostMessage(window, platform::kWmClose, 0, 0);
  });
  platform::RunMessageLoop();
  worker.join();
  platform::DestroyMessageWindow(window);
  download.m_notify = 0;
  return result;
}

}  // namespace net_testing
