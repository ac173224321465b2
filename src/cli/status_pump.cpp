/*
 * Runs a job on a worker thread while the calling thread pumps messages for a hidden message
 * window. The window's handle is put in the process-wide m_hSwapWnd, and in m_hListUpdateWnd when
 * pack update statuses are wanted, so the engine sends its statuses there. The window's callback
 * forwards each message to the matching handler. When the job returns, the worker posts
 * kJobEndedMessage, which quits the loop; the thread is then joined, the globals are cleared and
 * the window is destroyed.
 */
#include "cli/status_pump.h"

#include <cstdio>
#include <thread>

#include "cli/exit_codes.h"

#include "settings/process_values.h"

namespace cli {
namespace {

// Two private message numbers above platform::kWmApp: one announces a request, the other ends the
// message loop.
constexpr uint32_t kRequestStartMessage = platform::kWmApp + 1;
constexpr uint32_t kJobEndedMessage = platform::kWmApp + 2;

}  // namespace

void AnnounceRequest(platform::WindowHandle window, int requestIndex) {
  // A send, so the call returns only after onRequestStart has run, and the request is current
  // before its statuses arrive.
  platform::SendMessage(window, kRequestStartMessage, static_cast<platform::WParam>(requestIndex),
                        0);
}

bool RunWithStatusWindow(const StatusHandlers& handlers,
                         const std::function<void(platform::WindowHandle window)>& job) {
  const platform::WindowHandle window = platform::CreateMessageWindow(
      [&handlers](platform::WindowHandle, uint32_t message, platform::WParam wParam,
                  platform::LParam lParam) -> platform::LResult {
        switch (message) {
          case platform::WM_SWAP_STATUS:
            if (handlers.onSwapStatus) {
              handlers.onSwapStatus(static_cast<int>(wParam), static_cast<int>(lParam));
            }
            break;
          case platform::WM_PACK_UPDATE_STATUS:
            if (handlers.onPackUpdateStatus) {
              handlers.onPackUpdateStatus(static_cast<int>(wParam), static_cast<int>(lParam));
            }
            break;
          case platform::WM_DOWNLOAD_PROGRESS:
            // The record lives on the sender's stack for as long as we handle the message.
            if (handlers.onDownload && wParam == 2 && lParam != 0) {
              handlers.onDownload(*reinterpret_cast<const DownloadProgress*>(lParam));
            }
            break;
          case kRequestStartMessage:
            if (handlers.onRequestStart) {
              handlers.onRequestStart(static_cast<int>(wParam));
            }
            break;
          case kJobEndedMessage:
            platform::PostQuitMessage(0);
            break;
          default:
            break;
        }
        return 0;
      });
  // If the window cannot be created, no thread starts and the caller gets false.
  if (window == 0) {
    return false;
  }
  settings::m_hSwapWnd = window;
  // The pack update handle is only set when its handler exists.
  if (handlers.onPackUpdateStatus) {
    settings::m_hListUpdateWnd = window;
  }
  // The job is captured by reference; that holds because the thread is joined before this function
  // returns.
  std::thread worker([&job, window] {
    job(window);
    // Everything the job sent has been handled by now: sends are synchronous.
    platform::PostMessage(window, kJobEndedMessage, 0, 0);
  });
  // Blocks until kJobEndedMessage posts the quit message.
  platform::RunMessageLoop();
  worker.join();
  // Cleared only after the join, so the job cannot send to the window once it is destroyed.
  settings::m_hSwapWnd = 0;
  settings::m_hListUpdateWnd = 0;
  platform::DestroyMessageWindow(window);
  return true;
}

// For callers whose RunWithStatusWindow returned false.
int ReportNoStatusWindow() {
  std::fprintf(stderr, "vestra-cli: no window handle is left for the status messages\n");
  return kExitFailed;
}

}  // namespace cli
