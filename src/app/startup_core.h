#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/shared_memory.h"
#include "platform/window_messages.h"

// The start-up steps that come before any window: the single-instance block, the hosted-launch
// flag, the pack check and the silent-upgrade entry. The GUI program and the test host of the
// upgrade cycle both run them.
namespace app {

inline constexpr std::string_view kInstanceBlockName = "___Orlune__20141210___";
inline constexpr std::size_t kInstanceBlockSize = 1024;
inline constexpr std::string_view kHostedLaunchArgument = "VestraDownload";
// How long a successor of a hand-off waits for its predecessor to let go of the block.
inline constexpr uint32_t kSuccessorWaitMilliseconds = 30000;

// Creates the 1024-byte block under the name, or opens the live one: true when it already
// existed. A failure leaves the block closed.
bool OpenSharedBlock(std::string_view name, platform::SharedMemory& block);

class StartupCore {
 public:
  // Given the running instance's main window handle when this start is a second one.
  std::function<void(platform::WindowHandle)> showRunningInstance;

  // Runs the steps in their order. Returns only when start-up goes on; a second instance and a
  // hand-off to a successor end the process at once with exit code 0.
  void Run();

  // The running instance's main window, for a later start to bring to the front.
  void PublishMainWindow(platform::WindowHandle window);
  // Lets go of the block, so that a successor is not refused.
  void ReleaseInstanceBlock();

 private:
  // Step 1; false when another instance runs.
  bool TakeInstanceBlock();

  platform::SharedMemory m_pInstanceBlock;
};

}  // namespace app
