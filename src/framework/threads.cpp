/*
 * Tracks which thread is the user-interface thread and lets it wait for workers while still
 * answering their sent messages. CWorkerThread's Wait polls the worker's finished flag through
 * WaitWhileAnswering and joins only once the flag is set, so the join itself does not block.
 */
#include "framework/threads.h"

#include <cstdio>
#include <cstdlib>

#include "framework/window_table.h"
#include "platform/window_messages.h"

namespace framework {
namespace {

std::atomic<std::thread::id> g_uiThread{std::thread::id()};

}  // namespace

void MarkUiThread() { g_uiThread = std::this_thread::get_id(); }

bool IsUiThread() {
  const std::thread::id ui = g_uiThread.load();
  return ui == std::thread::id() || ui == std::this_thread::get_id();
}

void AssertUiThread(const char* call) {
  if (!IsUiThread()) {
    std::fprintf(stderr, "%s called outside the user-interface thread\n", call);
    std::abort();
  }
}

bool WaitWhileAnswering(const std::function<bool()>& condition, int timeoutMilliseconds) {
  return platform::WaitAnsweringSentMessages(condition, timeoutMilliseconds);
}

// m_finished is declared before m_thread, so it already exists when the lambda copies the shared
// pointer at thread start.
CWorkerThread::CWorkerThread(std::function<void()> body)
    : m_thread([finished = m_finished, work = std::move(body)] {
        work();
        *finished = true;
      }) {}

CWorkerThread::~CWorkerThread() { Wait(); }

bool CWorkerThread::Wait(int timeoutMilliseconds) {
  if (!m_thread.joinable()) {
    return true;
  }
  if (!WaitWhileAnswering([this] { return IsFinished(); }, timeoutMilliseconds)) {
    return false;
  }
  m_thread.join();
  return true;
}

}  // namespace framework
