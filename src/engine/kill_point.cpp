/*
 * Counts file-changing steps across all threads. At the step named by the environment variable,
 * which is read once on the first count, it ends the process abruptly.
 */
#include "engine/kill_point.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "platform/abrupt_end.h"

namespace engine {
namespace {

// 0 when no kill is asked for.
uint64_t StepToKillAfter() {
  const char* text = std::getenv(kKillAfterFileStepsVariable);
  if (text == nullptr || *text == '\0') {
    return 0;
  }
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  // Text with trailing non-digits, such as "12x", reads as 0, so no kill is armed.
  return *end == '\0' ? value : 0;
}

}  // namespace

void CountFileStep() {
  static const uint64_t killAfter = StepToKillAfter();
  static std::atomic<uint64_t> steps{0};
  const uint64_t done = steps.fetch_add(1, std::memory_order_relaxed) + 1;
  if (killAfter != 0 && done == killAfter) {
    platform::EndProcessAbruptly();
  }
}

}  // namespace engine
