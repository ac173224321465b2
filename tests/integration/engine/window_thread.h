#pragma once

#include <cstdint>
#include <functional>
#include <future>
#include <thread>

#include "platform/window_messages.h"

namespace engine_testing {

// A window on a thread of its own, as the program's windows run on the user-interface thread
// while the engine works on a worker. Every message but WM_CLOSE goes to the handler, on the
// window's thread; the window closes when the object goes.
class WindowThread {
 public:
  using Handler = std::function<void(uint32_t message, platform::WParam, platform::LParam)>;

  explicit WindowThread(Handler handler) : handler_(std::move(handler)) {
    std::promise<platform::WindowHandle> created;
    auto ready = created.get_future();
    thread_ = std::thread([this, &created] {
      created.set_value(platform::CreateMessageWindow(
          [this](platform::WindowHandle, uint32_t message, platform::WParam wParam,
                 platform::LParam lParam) -> platform::LResult {
            if (message == platform::kWmClose) {
              platform::PostQuitMessage(0);
            } else {
              handler_(message, wParam, lParam);
            }
            return 0;
          }));
      platform::RunMessageLoop();
    });
    handle_ = ready.get();
  }

  ~WindowThread() {
    platform::PostMessage(handle_, platform::kWmClose, 0, 0);
    thread_.join();
  }

  WindowThread(const WindowThread&) = delete;
  WindowThread& operator=(const WindowThread&) = delete;

  platform::WindowHandle handle() const { return handle_; }

 private:
  Handler handler_;
  std::thread thread_;
  platform::WindowHandle handle_ = 0;
};

}  // namespace engine_testing
