#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

// The user-interface thread and the workers that report to it. Windows, timers, painting and
// ending dialogs belong to the user-interface thread; a worker talks to a window only by
// SendMessage or PostMessage on its handle.
namespace framework {

// The thread that started the framework; before that, every thread counts as it.
bool IsUiThread();
// Ends the process with a message naming the call when it is made from another thread: such a
// call would race the toolkit, so it is a programming fault, caught where it happens.
void AssertUiThread(const char* call);

// Waits while answering the messages that other threads send to this one (so a worker blocked in
// SendMessage to our window can go on), without handling posted messages or user input. True
// when the condition held; false when the time ran out (a negative time-out waits for ever).
bool WaitWhileAnswering(const std::function<bool()>& condition, int timeoutMilliseconds = -1);

// A worker thread that a window can wait for with WaitWhileAnswering semantics: joining it
// plainly would deadlock while it sends to that window.
class CWorkerThread {
 public:
  explicit CWorkerThread(std::function<void()> body);
  // Waits for the worker's end, answering its messages.
  ~CWorkerThread();
  CWorkerThread(const CWorkerThread&) = delete;
  CWorkerThread& operator=(const CWorkerThread&) = delete;

  bool IsFinished() const { return m_finished->load(); }
  // True when the worker ended (it is joined then); false when the time ran out.
  bool Wait(int timeoutMilliseconds = -1);

 private:
  std::shared_ptr<std::atomic<bool>> m_finished = std::make_shared<std::atomic<bool>>(false);
  std::thread m_thread;
};

}  // namespace framework
