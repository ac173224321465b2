/*
 * Supplies the one process-wide mutex, built on first call, that guards the state file and its
 * journal.
 */
#include "engine/state_lock.h"

namespace engine {

std::mutex& StateFileMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace engine
