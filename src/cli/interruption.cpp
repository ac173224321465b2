#include "cli/interruption.h"

#include <atomic>
#include <csignal>

namespace cli {
namespace {

// Windows has no hang-up signal; its console turns Ctrl+Break into SIGBREAK.
#if defined(SIGHUP)
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
#else
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGBREAK};
#endif

std::atomic<bool> g_interrupted{false};
std::atomic<int> g_signalsSeen{0};
std::atomic<std::atomic<int32_t>*> g_cancelFlag{nullptr};
std::atomic<void (*)()> g_onFirst{nullptr};

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<int32_t>::is_always_lock_free &&
                  std::atomic<std::atomic<int32_t>*>::is_always_lock_free &&
                  std::atomic<void (*)()>::is_always_lock_free,
              "a signal handler may only touch lock-free atomics");

void ResetSignals() {
  for (const int signal : kStopSignals) {
    std::signal(signal, SIG_DFL);
  }
}

extern "C" void OnStopSignal(int signalNumber) {
  // Two signals may reach two threads at once: only the first asks for a stop, any other ends
  // the program the usual way.
  if (g_signalsSeen.fetch_add(1) > 0) {
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
    return;
  }
  g_interrupted = true;
  if (std::atomic<int32_t>* flag = g_cancelFlag.load()) {
    flag->store(1);
  }
  if (void (*onFirst)() = g_onFirst.exchange(nullptr)) {
    onFirst();
  }
  // The next one ends the program the usual way.
  ResetSignals();
}

}  // namespace

void CatchInterruption(std::atomic<int32_t>* cancelFlag, void (*onFirst)()) {
  g_interrupted = false;
  g_signalsSeen = 0;
  g_cancelFlag = cancelFlag;
  g_onFirst = onFirst;
  for (const int signal : kStopSignals) {
    std::signal(signal, OnStopSignal);
  }
}

void ReleaseInterruption() {
  ResetSignals();
  g_cancelFlag = nullptr;
  g_onFirst = nullptr;
}

bool WasInterrupted() { return g_interrupted.load(); }

}  // namespace cli
