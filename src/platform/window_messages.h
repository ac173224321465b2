#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

// Window messages: the one way worker threads talk to windows, with the Win32 semantics the
// program was designed around.
//
// - A window is a 32-bit handle bound to the thread that created it; its procedure only ever runs
//   on that thread.
// - SendMessage from the owning thread calls the procedure directly. From any other thread the
//   message is queued to the owner and the caller blocks until it has been handled; while it
//   waits, the caller keeps handling messages sent to its own thread, so two threads that send
//   to each other's windows cannot deadlock.
// - PostMessage queues and returns at once.
// - A thread without a GUI runs RunMessageLoop (or DrainThreadMessages / WaitForThreadMessage).
//   A GUI toolkit installs a wake callback with SetThreadWakeCallback on its thread and calls
//   DrainThreadMessages from its own main loop whenever the callback fired.
//
// A Win32 backend of this header must #undef SendMessage, PostMessage and
// RegisterWindowMessage after including <windows.h>, which defines them as macros. The standard
// message numbers carry a "k" prefix for the same reason.
namespace platform {

using WindowHandle = uint32_t;  // 0 is never a window
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

inline constexpr uint32_t kWmNull = 0x0000;
inline constexpr uint32_t kWmClose = 0x0010;
inline constexpr uint32_t kWmQuit = 0x0012;
inline constexpr uint32_t kWmUser = 0x0400;
inline constexpr uint32_t kWmApp = 0x8000;

// The program's own messages; their numbers are fixed.
inline constexpr uint32_t WM_PACK_UPDATE_STATUS = kWmUser + 102;  // 1126
inline constexpr uint32_t WM_DOWNLOAD_PROGRESS = kWmUser + 103;   // 1127
inline constexpr uint32_t WM_SWAP_STATUS = kWmUser + 104;         // 1128

// Numbers handed out by RegisterWindowMessage lie in this range, as on Windows.
inline constexpr uint32_t kFirstRegisteredMessage = 0xC000;
inline constexpr uint32_t kLastRegisteredMessage = 0xFFFF;

using WindowProcedure =
    std::function<LResult(WindowHandle window, uint32_t message, WParam wParam, LParam lParam)>;

// Creates a window bound to the calling thread; 0 only when no handle is left.
WindowHandle CreateMessageWindow(WindowProcedure procedure);
// Destroys a window of the calling thread; false for an unknown handle or another thread's
// window. Messages still queued for it are answered with 0.
bool DestroyMessageWindow(WindowHandle window);
// True while the window exists. A thread's windows end with the thread.
bool IsWindow(WindowHandle window);

// The class name and title (system code page) by which FindWindow knows one of our own top-level
// windows; a GUI toolkit sets them when it shows one. False for an unknown handle.
bool SetWindowIdentity(WindowHandle window, std::string_view className, std::string_view title);
// One of our own windows whose class name and title both match, letter case ignored; 0 when there
// is none.
WindowHandle FindOwnWindow(std::string_view className, std::string_view title);

// The procedure's result; 0 when the window does not exist or is destroyed (or its thread ends)
// before it handled the message.
LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// False when the window does not exist.
bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam);
// Queues kWmQuit with the exit code for the calling thread's loop.
void PostQuitMessage(int exitCode);

// The same number for the same name (letter case ignored) for the life of the process, in
// kFirstRegisteredMessage..kLastRegisteredMessage; 0 for an empty name or when the range is
// used up.
uint32_t RegisterWindowMessage(std::string_view name);

// Handles the calling thread's messages until kWmQuit; returns its exit code.
int RunMessageLoop();
// Handles every message queued for the calling thread now, without waiting. False when a quit
// message was taken (its exit code goes to *exitCode when given); the messages behind it stay
// queued.
bool DrainThreadMessages(int* exitCode = nullptr);
// The same for at most `limit` messages, so that a GUI loop can paint between slices of a flood;
// *more says whether messages are still queued afterwards.
bool DrainThreadMessages(int* exitCode, std::size_t limit, bool* more);
// Handles only the messages sent to the calling thread (posted ones stay queued) until done()
// holds or the time-out passes (a negative time-out waits for ever); true when done() held. done()
// is checked after each message and every few milliseconds, so it may watch another thread's end.
bool WaitAnsweringSentMessages(const std::function<bool()>& done, int timeoutMilliseconds);
// Waits until a message is queued for the calling thread or the time-out passes; true when one
// is queued.
bool WaitForThreadMessage(uint32_t timeoutMilliseconds);
// Called on the queuing thread whenever a message is queued for the calling thread, so that a
// GUI main loop can schedule DrainThreadMessages. An empty function removes it.
void SetThreadWakeCallback(std::function<void()> wake);

}  // namespace platform
