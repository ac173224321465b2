/*
 * Emulates Win32 window messages inside the process: each thread gets its own queue on first use,
 * and one process-wide registry maps every window handle to its procedure and the queue of the
 * thread that owns it. Every queue, window and registered name is read or changed under the
 * registry's single mutex. SendMessage and PostMessage go through QueueTo, which pushes onto the
 * owner's queue under the lock and then notifies it. The owner takes messages in HandleOne, sent
 * ones before posted ones, from RunMessageLoop, DrainThreadMessages or WaitAnsweringSentMessages.
 * When a thread ends, Retire answers its pending sends with 0 and drops its windows.
 */
#include "platform/window_messages.h"

#include "platform/code_page.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace platform {
namespace {

// Declared ahead because SentMessage keeps a pointer to the queue of the thread that sent it.
struct ThreadQueue;

// A message sent across threads; the sender waits on its own queue's condition until done.
struct SentMessage {
  WindowHandle window = 0;
  uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  LResult result = 0;
  // Written by HandleSent or Retire and read by the waiting sender, always under the registry
  // mutex; the sender's wait loop ends when it turns true.
  bool done = false;
  // Keeps the sender's queue object alive until HandleSent or Retire has notified its condition.
  std::shared_ptr<ThreadQueue> sender;
};

struct PostedMessage {
  WindowHandle window = 0;
  uint32_t message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
};

// One per thread, created by CurrentQueue. Its condition is notified when something is queued to
// it and, for a sending thread, when its sent message is done.
struct ThreadQueue {
  std::condition_variable changed;
  std::deque<std::shared_ptr<SentMessage>> sent;
  std::deque<PostedMessage> posted;
  // Copied by QueueTo under the lock and called on the queuing thread after the lock is released;
  // Retire clears it.
  std::function<void()> wake;
  // Turned false by Retire; after that QueueTo refuses this queue, so no message is queued to a
  // thread that has ended.
  bool alive = true;
};

struct WindowEntry {
  // Shared so that CallProcedure can run a copy outside the lock, even if the window is destroyed
  // during the call.
  std::shared_ptr<const WindowProcedure> procedure;
  std::shared_ptr<ThreadQueue> owner;
  // Set only for windows that FindWindow may report.
  bool identified = false;
  std::string className;
  std::string title;
};

// One lock guards every window and queue: message traffic is light and a single lock keeps the
// hand-over between threads easy to reason about.
struct Registry {
  std::mutex mutex;
  std::unordered_map<WindowHandle, WindowEntry> windows;
  // Next candidate handle; CreateMessageWindow skips 0 and any handle still in use once the
  // counter wraps.
  WindowHandle nextHandle = 0x10000;
  // Keys are lower-cased names, so "Ping" and "PING" get the same number.
  std::map<std::string, uint32_t> registeredNames;
  uint32_t nextRegistered = kFirstRegisteredMessage;
};

// Never destroyed, so that threads ending during process exit still find it.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

// Runs from the thread_local holder's destructor as a thread ends. Under one hold of the lock it
// answers every message still sent to the thread with 0, wakes each sender, drops the posted
// messages and erases the thread's windows, so nothing can be queued to them between these steps.
void Retire(const std::shared_ptr<ThreadQueue>& queue) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  queue->alive = false;
  queue->wake = nullptr;
  for (auto& message : queue->sent) {
    message->result = 0;
    message->done = true;
    message->sender->changed.notify_all();
  }
  queue->sent.clear();
  queue->posted.clear();
  std::erase_if(registry.windows, [&](const auto& item) { return item.second.owner == queue; });
}

struct ThreadQueueHolder {
  std::shared_ptr<ThreadQueue> queue = std::make_shared<ThreadQueue>();
  ThreadQueueHolder() = default;
  ThreadQueueHolder(const ThreadQueueHolder&) = delete;
  ThreadQueueHolder& operator=(const ThreadQueueHolder&) = delete;
  ~ThreadQueueHolder() { Retire(queue); }
};

const std::shared_ptr<ThreadQueue>& CurrentQueue() {
  // Constructed on the thread's first call, so a thread that never touches messages gets no queue
  // and no Retire.
  thread_local ThreadQueueHolder holder;
  return holder.queue;
}

std::shared_ptr<const WindowProcedure> FindProcedure(WindowHandle window) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto found = registry.windows.find(window);
  return found == registry.windows.end() ? nullptr : found->second.procedure;
}

// Looks the procedure up under the lock but calls it without the lock, so the procedure may itself
// send, post or create windows. An unknown or destroyed window gives 0.
LResult CallProcedure(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  std::shared_ptr<const WindowProcedure> procedure = FindProcedure(window);
  return procedure ? (*procedure)(window, message, wParam, lParam) : 0;
}

// Runs on the owning thread; the result and done flag are published under the lock because the
// sender reads them under it.
void HandleSent(const std::shared_ptr<SentMessage>& message) {
  LResult result =
      CallProcedure(message->window, message->message, message->wParam, message->lParam);
  {
    std::lock_guard lock(TheRegistry().mutex);
    message->result = result;
    message->done = true;
  }
  // Woken after the lock is free, the sender does not at once block on it again; the message
  // keeps its sender's queue alive until then.
  message->sender->changed.notify_all();
}

// Queues under the lock, then wakes the target outside it so that a GUI callback can never
// take the lock in the other order.
template <typename Push>
bool QueueTo(WindowHandle window, Push push) {
  Registry& registry = TheRegistry();
  std::function<void()> wake;
  std::shared_ptr<ThreadQueue> target;
  {
    std::lock_guard lock(registry.mutex);
    auto found = registry.windows.find(window);
    if (found == registry.windows.end() || !found->second.owner->alive) {
      return false;
    }
    target = found->second.owner;
    push(*target);
    wake = target->wake;
  }
  target->changed.notify_all();
  if (wake) {
    wake();
  }
  return true;
}

// What HandleOne did: found nothing, handled one message, or took a quit for the calling thread.
enum class Taken { kNothing, kHandled, kQuit };

// Takes one message of the calling thread (sent ones first, as Windows does) and handles it.
Taken HandleOne(std::unique_lock<std::mutex>& lock, ThreadQueue& queue, int* exitCode) {
  // The caller holds the lock. It is released around the procedure call and taken again before
  // returning, so the queues may have changed when the caller looks at them again.
  if (!queue.sent.empty()) {
    std::shared_ptr<SentMessage> message = std::move(queue.sent.front());
    queue.sent.pop_front();
    lock.unlock();
    HandleSent(message);
    lock.lock();
    return Taken::kHandled;
  }
  if (!queue.posted.empty()) {
    PostedMessage message = queue.posted.front();
    queue.posted.pop_front();
    // Only the quit that PostQuitMessage queues, with window 0, ends the loop; a kWmQuit posted to
    // a real window goes to its procedure. The lock stays held on this return.
    if (message.window == 0 && message.message == kWmQuit) {
      if (exitCode) {
        *exitCode = static_cast<int>(message.wParam);
      }
      return Taken::kQuit;
    }
    lock.unlock();
    CallProcedure(message.window, message.message, message.wParam, message.lParam);
    lock.lock();
    return Taken::kHandled;
  }
  return Taken::kNothing;
}

// The cast to unsigned char keeps bytes above 0x7F from reaching tolower as negative values.
std::string LowerCase(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

}  // namespace

WindowHandle CreateMessageWindow(WindowProcedure procedure) {
  // Binds the window to the calling thread's queue; that thread alone will run its procedure.
  const std::shared_ptr<ThreadQueue>& owner = CurrentQueue();
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  // Handles are not reused until the 32-bit range wraps, so a stale handle rarely hits a new
  // window.
  for (uint64_t tries = 0; tries <= UINT32_MAX; ++tries) {
    WindowHandle handle = registry.nextHandle++;
    if (handle == 0 || registry.windows.contains(handle)) {
      continue;
    }
    registry.windows.emplace(
        handle,
        WindowEntry{
            std::make_shared<const WindowProcedure>(std::move(procedure)), owner, false, {}, {}});
    return handle;
  }
  // Reached only when every nonzero handle is in use.
  return 0;
}

bool DestroyMessageWindow(WindowHandle window) {
  const std::shared_ptr<ThreadQueue>& owner = CurrentQueue();
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto found = registry.windows.find(window);
  // Only the owning thread may destroy its window; another thread's call leaves it alone and
  // returns false.
  if (found == registry.windows.end() || found->second.owner != owner) {
    return false;
  }
  // Messages already queued for the window stay queued; when taken, CallProcedure finds no
  // procedure and answers 0.
  registry.windows.erase(found);
  return true;
}

bool IsWindow(WindowHandle window) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  return registry.windows.contains(window);
}

bool SetWindowIdentity(WindowHandle window, std::string_view className, std::string_view title) {
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  auto found = registry.windows.find(window);
  // Any thread may name any known window; the owner is not checked here.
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
  // Iteration order of the unordered map is unspecified, so when several windows match, any one of
  // them may be returned.
  for (const auto& [handle, entry] : registry.windows) {
    if (entry.identified && EqualsIgnoringCase(entry.className, className) &&
        EqualsIgnoringCase(entry.title, title)) {
      return handle;
    }
  }
  return 0;
}

LResult SendMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  const std::shared_ptr<ThreadQueue>& self = CurrentQueue();
  auto sent = std::make_shared<SentMessage>();
  bool sameThread = false;
  // Whether the target is the calling thread is decided under the lock inside push; a same-thread
  // send is not queued at all.
  bool queued = QueueTo(window, [&](ThreadQueue& target) {
    sameThread = &target == self.get();
    if (sameThread) {
      return;
    }
    *sent = SentMessage{window, message, wParam, lParam, 0, false, self};
    target.sent.push_back(sent);
  });
  if (!queued) {
    return 0;
  }
  if (sameThread) {
    // Called directly on this thread, as Win32 does for a send to one's own window.
    return CallProcedure(window, message, wParam, lParam);
  }

  // Waits for done, answering messages sent to this thread meanwhile, so two threads sending to
  // each other both make progress. Posted messages stay queued.
  std::unique_lock lock(TheRegistry().mutex);
  while (!sent->done) {
    if (!self->sent.empty()) {
      HandleOne(lock, *self, nullptr);
      continue;
    }
    // Woken by HandleSent or Retire finishing the message, or by QueueTo putting something on this
    // thread's queue.
    self->changed.wait(lock);
  }
  return sent->result;
}

bool PostMessage(WindowHandle window, uint32_t message, WParam wParam, LParam lParam) {
  return QueueTo(window, [&](ThreadQueue& target) {
    target.posted.push_back(PostedMessage{window, message, wParam, lParam});
  });
}

void PostQuitMessage(int exitCode) {
  const std::shared_ptr<ThreadQueue>& self = CurrentQueue();
  std::lock_guard lock(TheRegistry().mutex);
  // Goes straight to the calling thread's own queue with window 0, which HandleOne reads as the
  // quit; no window lookup is made.
  self->posted.push_back(PostedMessage{0, kWmQuit, static_cast<WParam>(exitCode), 0});
}

uint32_t RegisterWindowMessage(std::string_view name) {
  if (name.empty()) {
    return 0;
  }
  Registry& registry = TheRegistry();
  std::lock_guard lock(registry.mutex);
  std::string key = LowerCase(name);
  auto found = registry.registeredNames.find(key);
  if (found != registry.registeredNames.end()) {
    return found->second;
  }
  // The range holds 0x4000 numbers: the first new name gets 0xC000, and once 0xFFFF is handed out
  // every further new name gets 0.
  if (registry.nextRegistered > kLastRegisteredMessage) {
    return 0;
  }
  uint32_t number = registry.nextRegistered++;
  registry.registeredNames.emplace(std::move(key), number);
  return number;
}

int RunMessageLoop() {
  const std::shared_ptr<ThreadQueue>& self = CurrentQueue();
  std::unique_lock lock(TheRegistry().mutex);
  int exitCode = 0;
  for (;;) {
    Taken taken = HandleOne(lock, *self, &exitCode);
    if (taken == Taken::kQuit) {
      return exitCode;
    }
    if (taken == Taken::kNothing) {
      // Sleeps only when HandleOne found both queues empty; a handled message leads straight to
      // another look.
      self->changed.wait(lock);
    }
  }
}

// No limit, so the loop stops only on an empty queue or a quit.
bool DrainThreadMessages(int* exitCode) { return DrainThreadMessages(exitCode, SIZE_MAX, nullptr); }

bool DrainThreadMessages(int* exitCode, std::size_t limit, bool* more) {
  const std::shared_ptr<ThreadQueue>& self = CurrentQueue();
  std::unique_lock lock(TheRegistry().mutex);
  bool quit = false;
  // A limit of 0 handles nothing but still reports through more whether messages are waiting.
  for (std::size_t handled = 0; handled < limit; ++handled) {
    const Taken taken = HandleOne(lock, *self, exitCode);
    if (taken == Taken::kQuit) {
      quit = true;
      break;
    }
    if (taken == Taken::kNothing) {
      break;
    }
  }
  // Checked after the loop with the lock held, so the answer is consistent with this moment's
  // queues.
  if (more) {
    *more = !self->sent.empty() || !self->posted.empty();
  }
  return !quit;
}

bool WaitAnsweringSentMessages(const std::function<bool()>& done, int timeoutMilliseconds) {
  using Clock = std::chrono::steady_clock;
  // Clamping to 0 keeps a negative time-out from producing a deadline in the past; a negative
  // time-out never reaches the deadline test below.
  const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(0, timeoutMilliseconds));
  const std::shared_ptr<ThreadQueue>& self = CurrentQueue();
  for (;;) {
    if (done()) {
      return true;
    }
    if (timeoutMilliseconds >= 0 && Clock::now() >= deadline) {
      return false;
    }
    // The lock is taken anew in each round and released at its end, so done() is always called
    // without it.
    std::unique_lock lock(TheRegistry().mutex);
    if (self->sent.empty()) {
      // The end of another thread wakes nobody, so look again after a short while.
      self->changed.wait_for(lock, std::chrono::milliseconds(5));
    }
    if (!self->sent.empty()) {
      std::shared_ptr<SentMessage> message = std::move(self->sent.front());
      self->sent.pop_front();
      lock.unlock();
      HandleSent(message);
    }
  }
}

// The predicate returns true at once when something is already queued and ignores wake-ups that
// leave both queues empty.
bool WaitForThreadMessage(uint32_t timeoutMilliseconds) {
  const std::shared_ptr<ThreadQueue>& self = CurrentQueue();
  std::unique_lock lock(TheRegistry().mutex);
  return self->changed.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                                [&] { return !self->sent.empty() || !self->posted.empty(); });
}

void SetThreadWakeCallback(std::function<void()> wake) {
  const std::shared_ptr<ThreadQueue>& self = CurrentQueue();
  std::lock_guard lock(TheRegistry().mutex);
  // Replaces any earlier callback of this thread; an empty function makes QueueTo skip the call.
  self->wake = std::move(wake);
}

}  // namespace platform
