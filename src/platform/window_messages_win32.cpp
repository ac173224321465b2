/*
 * Maps the same interface onto USER32 message-only windows. CreateMessageWindow creates a native
 * window of one private class whose procedure, MessageWindowProc, looks the handle up in a
 * process-wide registry and calls the stored procedure for the program's messages. The system
 * supplies thread binding, cross-thread sending and the message loop; the registry adds only the
 * procedure, the identity used by FindOwnWindow and one wake callback per thread, keyed by thread
 * id. Entries are erased on WM_NCDESTROY, so IsWindow requires both an entry and a live native
 * window.
 */
#include <windows.h>
#undef SendMessage
#undef PostMessage
#undef RegisterWindowMessage

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/code_page.h"
#include "platform/window_messages.h"

// Window messages on real USER32 message-only windows: the system already gives every window
// its thread, cross-thread SendMessage with the waiting sender handling what is sent to it, and
// the end of a thread's windows with the thread.
namespace platform {
namespace {

constexpr wchar_t kWindowClass[] = L"VestraMessageWindow";

struct WindowEntry {
  std::shared_ptr<const WindowProcedure> procedure;
  bool identified = false;
  std::string className;
  std::string title;
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<WindowHandle, WindowEntry> windows;
  // Keyed by thread id; stored behind shared pointers so WakeOwner can call one outside the lock.
  std::map<DWORD, std::shared_ptr<const std::function<void()>>> wakes;
};

// Never destroyed, so that threads ending during process exit still find it.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// Native and Handle convert between the 32-bit handle and HWND without changing the value.
HWND Native(WindowHandle window) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(window)); }

// Window handles fit in 32 bits on 64-bit Windows, which shares them with 32-bit programs.
WindowHandle Handle(HWND window) {
  return static_cast<WindowHandle>(reinterpret_cast<uintptr_t>(window));
}

std::shared_ptr<const WindowProcedure> FindProcedure(WindowHandle window) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  const auto found = registry.windows.find(window);
  return found == registry.windows.end() ? nullptr : found->second.procedure;
}

// The program's own messages go to its procedure; the system's bookkeeping of the window (its
// creation and destruction) stays with the default procedure, as on Linux where there is none.
bool IsProgramMessage(UINT message) { return message == WM_CLOSE || message >= WM_USER; }

LRESULT CALLBACK MessageWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_CLOSE and every number from WM_USER up, registered message numbers included, reach the
  // stored procedure; everything else goes to DefWindowProcW.
  if (IsProgramMessage(message)) {
    if (const auto procedure = FindProcedure(Handle(window))) {
      return (*procedure)(Handle(window), message, wParam, lParam);
    }
    // A window with no entry answers the program's messages with 0.
    return 0;
  }
  // WM_NCDESTROY is the last message a window receives, so erasing here removes the entry both for
  // DestroyMessageWindow and for windows that end with their thread.
  if (message == WM_NCDESTROY) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.windows.erase(Handle(window));
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

bool RegisterWindowClass() {
  // Initialised once per process; a failed registration is remembered, so every later
  // CreateMessageWindow returns 0.
  static const bool registered = [] {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = MessageWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassW(&windowClass) != 0;
  }();
  return registered;
}

bool IsOurs(WindowHandle window) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return registry.windows.count(window) != 0;
}

// The wake callback of the thread that owns the window, run on the queuing thread.
void WakeOwner(WindowHandle window) {
  const DWORD owner = GetWindowThreadProcessId(Native(window), nullptr);
  std::shared_ptr<const std::function<void()>> wake;
  {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto found = registry.wakes.find(owner);
    if (found != registry.wakes.end()) {
      wake = found->second;
    }
  }
  // A thread posting or sending to its own window is not woken by itself.
  if (wake && owner != GetCurrentThreadId()) {
    (*wake)();
  }
}

}  // namespace

WindowHandle CreateMessageWindow(WindowProcedure procedure) {
  if (!RegisterWindowClass()) {
    return 0;
  }
  // HWND_MESSAGE makes a message-only window: it has no size, is never shown, and FindWindow does
  // not list it.
  HWND created = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
  if (created == nullptr) {
    return 0;
  }
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // operator[] creates the entry with identified false, so FindOwnWindow ignores the window until
  // SetWindowIdentity names it.
  registry.windows[Handle(created)].procedure =
      std::make_shared<const WindowProcedure>(std::move(procedure));
  return Handle(created);
}

bool DestroyMessageWindow(WindowHandle window) {
  // Both the registry and the owning thread are checked first, so a handle that is not ours or
  // belongs to another thread is never destroyed.
  if (!IsWindow(window) ||
      GetWindowThreadProcessId(Native(window), nullptr) != GetCurrentThreadId()) {
    return false;
  }
  return DestroyWindow(Native(window)) != 0;
}

bool IsWindow(WindowHandle window) {
  return window != 0 && IsOurs(window) && ::IsWindow(Native(window)) != 0;
}

bool SetWindowIdentity(WindowHandle window, std::string_view className, std::string_view title) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  const auto found = registry.windows.find(window);
  if (found == registry.windows.end()) {
    return false;
  }
  found->second.identified = true;
  found->second.className = className;
  found->second.title = title;
  return true;
}

WindowHandle FindOwnWindow(std::string_view className, std::string_view title) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  for (const auto& [handle, entry] : registry.windows) {
    if (entry.identified && EqualsIgnoringCase(entry.className, className) &&
        EqualsIgnoringCase(entry.title, title) && ::IsWindow(Native(handle)) != 0) {
      return handle;
    }
  }
  return 0;
}

LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  if (!IsWindow(window)) {
    return 0;
  }
  // The wake comes first because SendMessageW blocks until the owner handles the message; a GUI
  // loop woken this way reaches PeekMessageW, which delivers the pending send.
  WakeOwner(window);
  return SendMessageW(Native(window), message, wParam, lParam);
}

bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  // The owner is woken only after PostMessageW has succeeded.
  if (!IsWindow(window) || PostMessageW(Native(window), message, wParam, lParam) == 0) {
    return false;
  }
  WakeOwner(window);
  return true;
}

void PostQuitMessage(int exitCode) { ::PostQuitMessage(exitCode); }

uint32_t RegisterWindowMessage(std::string_view name) {
  if (name.empty()) {
    return 0;
  }
  // The system hands out the same number for the same name, ignoring case, within 0xC000..0xFFFF,
  // and returns 0 on failure.
  return RegisterWindowMessageA(std::string(name).c_str());
}

int RunMessageLoop() {
  MSG message;
  for (;;) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // GetMessageW gives 0 for WM_QUIT, whose wParam is the exit code, and -1 on error, which ends
    // the loop with 0.
    if (got == 0 || got == -1) {
      return got == 0 ? static_cast<int>(message.wParam) : 0;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool DrainThreadMessages(int* exitCode) {
  MSG message;
  // PeekMessageW also delivers messages sent from other threads before it returns.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    if (message.message == WM_QUIT) {
      if (exitCode != nullptr) {
        *exitCode = static_cast<int>(message.wParam);
      }
      return false;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return true;
}

bool WaitForThreadMessage(uint32_t timeoutMilliseconds) {
  // The high word of GetQueueStatus shows what is already queued, so a waiting posted or sent
  // message returns true at once. Otherwise the wait ends on any new input, with
  // MWMO_INPUTAVAILABLE also counting input already seen by an earlier peek.
  if ((HIWORD(GetQueueStatus(QS_ALLINPUT)) & (QS_POSTMESSAGE | QS_SENDMESSAGE)) != 0) {
    return true;
  }
  return MsgWaitForMultipleObjectsEx(0, nullptr, timeoutMilliseconds, QS_ALLINPUT,
                                     MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0;
}

void SetThreadWakeCallback(std::function<void()> wake) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  if (wake) {
    registry.wakes[GetCurrentThreadId()] =
        std::make_shared<const std::function<void()>>(std::move(wake));
  } else {
    registry.wakes.erase(GetCurrentThreadId());
  }
}

}  // namespace platform
