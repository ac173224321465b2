#pragma once

#include <functional>

#include "net/http_download.h"
#include "platform/window_messages.h"

// The command line's stand-in for the progress window: this thread owns a message window that the
// engine reports to while a worker thread does the work, and pumps its messages until the worker
// is done, the same division of labour as under the GUI.
namespace cli {

struct StatusHandlers {
  std::function<void(int progress, int status)> onSwapStatus;
  std::function<void(const DownloadProgress& record)> onDownload;
  std::function<void(int requestIndex)> onRequestStart;
  // When set, the window is also the costume-list update window that the pack update reports to.
  std::function<void(int progress, int phase)> onPackUpdateStatus;
};

// Called on the worker: tells the window thread that the request with this index starts now,
// so that the statuses that follow are put down to it.
void AnnounceRequest(platform::WindowHandle window, int requestIndex);

// Creates the window, makes it the engine's status receiver, runs job(window) on a worker and
// handles the window's messages on this thread until job has returned. False when no window
// could be made (the job then does not run).
bool RunWithStatusWindow(const StatusHandlers& handlers,
                         const std::function<void(platform::WindowHandle window)>& job);

// Says that the work could not start for want of a window handle; the exit code for it.
int ReportNoStatusWindow();

}  // namespace cli
