// vestra-upgrade-host: the start-up core followed by a message window that stands for the main
// window, with the upgrade controller's worker running as it does under the main window. It lets
// the whole self-upgrade cycle run with real processes before the GUI program exists.
//
// WM_CLOSE ends it (word parameter 1 is the updater's hand-off, 0 a normal close); SIGTERM and
// SIGINT close it the normal way. With VESTRA_HOST_LOG set, it appends one line per stage to that
// file: "<pid> start <executable> <arguments>", "<pid> running", "<pid> close <word parameter>",
// "<pid> exit".

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/startup_core.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/window_messages.h"
#include "upgrade/service_names.h"
#include "upgrade/tool_upgrade.h"

namespace {

std::atomic<bool> g_closeRequested{false};

void RequestClose(int) { g_closeRequested = true; }

void Log(const std::string& line) {
  const char* path = std::getenv("VESTRA_HOST_LOG");
  if (path == nullptr || *path == '\0') {
    return;
  }
  if (std::FILE* log = std::fopen(path, "a")) {
    std::fprintf(log, "%ld %s\n", static_cast<long>(platform::CurrentProcessId()), line.c_str());
    std::fclose(log);
  }
}

std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main() {
  Log("start " + platform::GetCommandLineText());
  std::signal(SIGTERM, RequestClose);
  std::signal(SIGINT, RequestClose);
  app::StartupCore core;
  core.Run();
  Log("running");

  const platform::WindowHandle window = platform::CreateMessageWindow(
      [](platform::WindowHandle, uint32_t message, platform::WParam wParam, platform::LParam) {
        if (message == platform::kWmClose) {
          Log("close " + std::to_string(wParam));
          platform::PostQuitMessage(0);
        }
        return platform::LResult{0};
      });
  core.PublishMainWindow(window);
  {
    upgrade::CToolUpgrade controller;
    controller.Init(window, std::string(upgrade::kProgramName),
                    std::string(upgrade::kProgramServiceKey),
                    FileNameOf(platform::GetProgramFileName()), "");
    controller.StartWorker(0);
    bool closing = false;
    for (;;) {
      platform::WaitForThreadMessage(100);
      if (!platform::DrainThreadMessages()) {
        break;
      }
      if (g_closeRequested && !closing) {
        closing = true;
        platform::PostMessage(window, platform::kWmClose, 0, 0);
      }
    }
  }
  platform::DestroyMessageWindow(window);
  core.ReleaseInstanceBlock();
  Log("exit");
  return 0;
}
