#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/list_update_worker.h"
#include "net/http_download.h"
#include "platform/window_messages.h"
#include "settings/process_values.h"
#include "window_thread.h"

namespace engine_testing {

using PackStatus = std::pair<int, int>;  // (progress, phase)

// The costume-list update window's stand-in on its own thread: it records every
// WM_PACK_UPDATE_STATUS, counts the downloader's progress messages, and notes when the worker's
// end message arrives and what it says.
class UpdateWindow {
 public:
  using Clock = std::chrono::steady_clock;

  UpdateWindow()
      : window_([this](uint32_t message, platform::WParam wParam, platform::LParam lParam) {
          std::function<void()> handler;
          {
            std::lock_guard<std::mutex> lock(mutex_);
            if (message == platform::WM_PACK_UPDATE_STATUS) {
              statuses_.emplace_back(static_cast<int>(wParam), static_cast<int>(lParam));
              lastStatusAt_ = Clock::now();
            } else if (message == platform::WM_DOWNLOAD_PROGRESS) {
              ++downloadMessages_;
              const auto* record = reinterpret_cast<const DownloadProgress*>(lParam);
              lastDownloadComplete_ = record != nullptr && record->totalSize > 0 &&
                                      record->doneSize == record->totalSize;
              handler = onDownloadMessage_;
            } else if (message == engine::kWmListUpdateEnd) {
              endRemaining_ = static_cast<int64_t>(wParam);
              endArrivedAt_ = Clock::now();
              statusesBeforeEnd_ = statuses_.size();
              ended_.set_value();
            }
          }
          if (handler) {
            handler();
          }
        }) {
    settings::m_hListUpdateWnd = window_.handle();
  }

  ~UpdateWindow() { settings::m_hListUpdateWnd = 0; }

  UpdateWindow(const UpdateWindow&) = delete;
  UpdateWindow& operator=(const UpdateWindow&) = delete;

  platform::WindowHandle handle() const { return window_.handle(); }

  std::vector<PackStatus> TakeStatuses() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(statuses_, {});
  }
  PackStatus LastStatus() {
    std::lock_guard<std::mutex> lock(mutex_);
    return statuses_.empty() ? PackStatus{-1, -1} : statuses_.back();
  }
  // Runs on the window's thread for every download progress message.
  void OnDownloadMessage(std::function<void()> handler) {
    std::lock_guard<std::mutex> lock(mutex_);
    onDownloadMessage_ = std::move(handler);
  }
  // Whether the last download progress message said that every byte had arrived.
  bool lastDownloadComplete() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastDownloadComplete_;
  }
  int downloadMessages() {
    std::lock_guard<std::mutex> lock(mutex_);
    return downloadMessages_;
  }
  // Waits for the worker's end message; false when none came within the time.
  bool WaitForEnd(std::chrono::milliseconds timeout) {
    return endedFuture_.wait_for(timeout) == std::future_status::ready;
  }
  int64_t endRemaining() {
    std::lock_guard<std::mutex> lock(mutex_);
    return endRemaining_;
  }
  Clock::time_point endArrivedAt() {
    std::lock_guard<std::mutex> lock(mutex_);
    return endArrivedAt_;
  }
  Clock::time_point lastStatusAt() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastStatusAt_;
  }
  // How many statuses had arrived when the end message came.
  std::size_t statusesBeforeEnd() {
    std::lock_guard<std::mutex> lock(mutex_);
    return statusesBeforeEnd_;
  }

 private:
  std::mutex mutex_;
  std::vector<PackStatus> statuses_;
  int downloadMessages_ = 0;
  bool lastDownloadComplete_ = false;
  std::function<void()> onDownloadMessage_;
  std::promise<void> ended_;
  std::future<void> endedFuture_ = ended_.get_future();
  int64_t endRemaining_ = -1;
  Clock::time_point endArrivedAt_{};
  Clock::time_point lastStatusAt_{};
  std::size_t statusesBeforeEnd_ = 0;
  WindowThread window_;  // last: it goes first, before what its handler uses
};

}  // namespace engine_testing
