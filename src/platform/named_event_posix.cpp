/*
 * Gives NamedEvent the Win32 event behaviour across processes by keeping an EventBlock in a named
 * shared object that every holder maps. Create builds the block through the SharedObject callback,
 * and both Create and Open reject a mapping that is too small or lacks the magic. Set, Reset and
 * Wait lock the block's robust mutex, then change the signaled flag or wait for it on the
 * condition. Close only drops this handle's mapping.
 */
#include <pthread.h>
#include <time.h>

#include <cerrno>
#include <cstdint>

#include "platform/errors.h"
#include "platform/named_event.h"
#include "platform/shared_object_posix.h"

namespace platform {
namespace {

constexpr uint32_t kEventMagic = 0x56455654;  // "VEVT"

// The event as it lies in shared memory: a flag guarded by a process-shared mutex, waited on
// through a process-shared condition. The mutex is robust, so a holder that dies inside it
// does not lock everybody else out.
struct EventBlock {
  // Written last by InitialiseBlock; Valid refuses a block without it.
  uint32_t magic;
  uint32_t manualReset;
  uint32_t signaled;
  pthread_mutex_t mutex;
  pthread_cond_t condition;
};

void InitialiseBlock(EventBlock& block, EventReset reset, bool initiallySet) {
  pthread_mutexattr_t mutexAttributes;
  pthread_mutexattr_init(&mutexAttributes);
  pthread_mutexattr_setpshared(&mutexAttributes, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&mutexAttributes, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&block.mutex, &mutexAttributes);
  pthread_mutexattr_destroy(&mutexAttributes);
  pthread_condattr_t conditionAttributes;
  pthread_condattr_init(&conditionAttributes);
  pthread_condattr_setpshared(&conditionAttributes, PTHREAD_PROCESS_SHARED);
  // The condition waits on CLOCK_MONOTONIC, the clock DeadlineAfter reads, so changes to the wall
  // clock neither stretch nor shorten a wait.
  pthread_condattr_setclock(&conditionAttributes, CLOCK_MONOTONIC);
  pthread_cond_init(&block.condition, &conditionAttributes);
  pthread_condattr_destroy(&conditionAttributes);
  block.manualReset = reset == EventReset::Manual ? 1 : 0;
  block.signaled = initiallySet ? 1 : 0;
  block.magic = kEventMagic;
}

bool Lock(EventBlock& block) {
  const int result = pthread_mutex_lock(&block.mutex);
  // EOWNERDEAD means the lock is now held by this caller after its owner died; marking it
  // consistent lets later lockers in, and the flags keep whatever the dead holder left.
  if (result == EOWNERDEAD) {
    return pthread_mutex_consistent(&block.mutex) == 0;
  }
  return result == 0;
}

// Carries the nanoseconds over: 2500 ms from 10 s + 800000000 ns gives 12 s + 1300000000 ns, which
// normalises to 13 s + 300000000 ns.
timespec DeadlineAfter(uint32_t milliseconds) {
  timespec deadline{};
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += static_cast<time_t>(milliseconds / 1000);
  deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  return deadline;
}

}  // namespace

struct NamedEvent::State {
  posix::SharedObject object;
  EventBlock* block() const { return static_cast<EventBlock*>(object.view()); }
  // An object of another kind or size under the name is not an event.
  bool Valid() const {
    // The size is checked before the magic is read, so a shorter mapping is never read past its
    // end.
    return object.IsOpen() && object.size() >= sizeof(EventBlock) && block()->magic == kEventMagic;
  }
};

NamedEvent::NamedEvent() : state_(std::make_unique<State>()) {}
NamedEvent::~NamedEvent() = default;

bool NamedEvent::Create(std::string_view name, ObjectScope scope, EventReset reset,
                        bool initiallySet, bool* alreadyExisted) {
  using Opened = posix::SharedObject::Opened;
  // The 'e' letter in the name keeps events apart from other object kinds of the same name. The
  // callback builds the block in the mapped view with the requested reset kind and state.
  const Opened opened = state_->object.CreateOrOpen(
      posix::SharedObjectName('e', name, scope), sizeof(EventBlock),
      [&](void* view) { InitialiseBlock(*static_cast<EventBlock*>(view), reset, initiallySet); });
  // This is written even when the call then fails.
  if (alreadyExisted != nullptr) {
    *alreadyExisted = opened == Opened::Existing;
  }
  if (opened == Opened::Failed || !state_->Valid()) {
    state_->object.Close();
    // An object that opened but is no event reports kErrorInvalidHandle; the object is closed, so
    // IsOpen is false afterwards.
    SetLastError(opened == Opened::Failed ? GetLastError() : kErrorInvalidHandle);
    return false;
  }
  return true;
}

bool NamedEvent::Open(std::string_view name, ObjectScope scope) {
  if (!state_->object.OpenExisting(posix::SharedObjectName('e', name, scope)) || !state_->Valid()) {
    state_->object.Close();
    return false;
  }
  return true;
}

bool NamedEvent::IsOpen() const { return state_->object.IsOpen(); }

bool NamedEvent::Set() {
  if (!IsOpen() || !Lock(*state_->block())) {
    return false;
  }
  EventBlock& block = *state_->block();
  block.signaled = 1;
  // A manual-reset event lets every waiter through; an auto-reset one just one.
  if (block.manualReset != 0) {
    pthread_cond_broadcast(&block.condition);
  } else {
    pthread_cond_signal(&block.condition);
  }
  pthread_mutex_unlock(&block.mutex);
  return true;
}

bool NamedEvent::Reset() {
  if (!IsOpen() || !Lock(*state_->block())) {
    return false;
  }
  state_->block()->signaled = 0;
  pthread_mutex_unlock(&state_->block()->mutex);
  return true;
}

WaitResult NamedEvent::Wait(uint32_t timeoutMilliseconds) {
  if (!IsOpen() || !Lock(*state_->block())) {
    return WaitResult::Failed;
  }
  EventBlock& block = *state_->block();
  const timespec deadline = DeadlineAfter(timeoutMilliseconds);
  int result = 0;
  // The flag is rechecked after every wake-up, since wake-ups can be spurious and another waiter
  // may already have taken an auto-reset signal. After a time-out the flag is read once more, so a
  // Set that raced the deadline still counts.
  while (block.signaled == 0 && result != ETIMEDOUT) {
    result = pthread_cond_timedwait(&block.condition, &block.mutex, &deadline);
    // The mutex came back from a dead owner; it is made consistent and the wait goes on.
    if (result == EOWNERDEAD) {
      pthread_mutex_consistent(&block.mutex);
    } else if (result != 0 && result != ETIMEDOUT) {
      pthread_mutex_unlock(&block.mutex);
      return WaitResult::Failed;
    }
  }
  const bool signaled = block.signaled != 0;
  // The flag is cleared while the mutex is held, so each Set of an auto-reset event releases
  // exactly one waiter.
  if (signaled && block.manualReset == 0) {
    block.signaled = 0;
  }
  pthread_mutex_unlock(&block.mutex);
  return signaled ? WaitResult::Signaled : WaitResult::TimedOut;
}

// Only this handle's mapping goes; the block stays for other holders.
void NamedEvent::Close() { state_->object.Close(); }

}  // namespace platform
