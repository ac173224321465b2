#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/named_objects.h"
#include "platform/wait_result.h"

// Named events shared between processes, with the Win32 semantics: a manual-reset event stays
// set until reset; an auto-reset event lets one waiter through and resets itself. An event lives
// as long as a process holds it.
namespace platform {

enum class EventReset { Manual, Automatic };

class NamedEvent {
 public:
  NamedEvent();
  ~NamedEvent();
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;

  // Creates the event, or opens the live one of that name (whose reset kind and state then stay
  // as they are; alreadyExisted tells which).
  bool Create(std::string_view name, ObjectScope scope, EventReset reset, bool initiallySet,
              bool* alreadyExisted = nullptr);
  // Opens the live event of that name; false when there is none.
  bool Open(std::string_view name, ObjectScope scope);

  bool IsOpen() const;
  bool Set();
  bool Reset();
  WaitResult Wait(uint32_t timeoutMilliseconds);
  void Close();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
