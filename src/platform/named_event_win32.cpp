/*
 * Wraps a Win32 event handle, which the State object owns and closes when it is destroyed. A null
 * state_ means no open event, so Close just resets it and IsOpen tests it. Create and Open prefix
 * the name with the namespace and store any Win32 error through SetLastError.
 */
#include <windows.h>

#include <string>

#include "platform/errors.h"
#include "platform/named_event.h"

namespace platform {

struct NamedEvent::State {
  HANDLE event = nullptr;
  ~State() {
    if (event != nullptr) {
      CloseHandle(event);
    }
  }
};

NamedEvent::NamedEvent() = default;
NamedEvent::~NamedEvent() = default;

bool NamedEvent::Create(std::string_view name, ObjectScope scope, EventReset reset,
                        bool initiallySet, bool* alreadyExisted) {
  // Closing first means a failed Create leaves no event open rather than the previous one.
  Close();
  const std::string fullName = ObjectNamespacePrefix(scope) + std::string(name);
  HANDLE event = CreateEventA(nullptr, reset == EventReset::Manual ? TRUE : FALSE,
                              initiallySet ? TRUE : FALSE, fullName.c_str());
  if (event == nullptr) {
    SetLastError(static_cast<uint32_t>(::GetLastError()));
    return false;
  }
  // On success CreateEventA reports ERROR_ALREADY_EXISTS when it opened a live event, whose
  // existing reset kind and state are kept.
  if (alreadyExisted != nullptr) {
    *alreadyExisted = ::GetLastError() == ERROR_ALREADY_EXISTS;
  }
  state_ = std::make_unique<State>();
  state_->event = event;
  return true;
}

bool NamedEvent::Open(std::string_view name, ObjectScope scope) {
  Close();
  const std::string fullName = ObjectNamespacePrefix(scope) + std::string(name);
  // These two access rights are all that Set, Reset and Wait need.
  HANDLE event = OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, fullName.c_str());
  if (event == nullptr) {
    SetLastError(static_cast<uint32_t>(::GetLastError()));
    return false;
  }
  state_ = std::make_unique<State>();
  state_->event = event;
  return true;
}

bool NamedEvent::IsOpen() const { return state_ != nullptr; }

bool NamedEvent::Set() { return state_ && SetEvent(state_->event) != 0; }

bool NamedEvent::Reset() { return state_ && ResetEvent(state_->event) != 0; }

WaitResult NamedEvent::Wait(uint32_t timeoutMilliseconds) {
  if (!state_) {
    return WaitResult::Failed;
  }
  // The time-out goes straight to the system; any result other than signaled or timed out, such as
  // WAIT_ABANDONED, counts as Failed.
  switch (WaitForSingleObject(state_->event, timeoutMilliseconds)) {
    case WAIT_OBJECT_0:
      return WaitResult::Signaled;
    case WAIT_TIMEOUT:
      return WaitResult::TimedOut;
    default:
      return WaitResult::Failed;
  }
}

void NamedEvent::Close() { state_.reset(); }

}  // namespace platform
