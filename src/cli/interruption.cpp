#include "cli/interruption.h"

#include <csignal>

namespace cli {
namespace {

std::atomic<bool> g_interrupted{false};
std::atomic<std::atomic<int32_t>*> g_cancelFlag{nullptr};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free &&
                  std::atomic<std::atomic<int32_t>*>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

extern "C" void OnInterrupt(int) {
  g_interrupted = true;
  if (std::atomic<int32_t>* flag = g_cancelFlag.load()) {
    flag->store(1);
  }
  std::signal(SIGINT, SIG_DFL);
}

}  // namespace

void CatchInterruption(std::atomic<int32_t>* cancelFlag) {
  g_interrupted = false;
  g_cancelFlag = cancelFlag;
  std::signal(SIGINT, OnInterrupt);
}

void ReleaseInterruption() {
  std::signal(SIGINT, SIG_DFL);
  g_cancelFlag = nullptr;
}

bool WasInterrupted() { return g_interrupted.load(); }

}  // namespace cli
