/*
 * Implements SharedMemory on POSIX by handing each operation to the one posix::SharedObject held
 * in State, with object names built using kind 'm'. A leftover block that no process holds counts
 * as absent.
 */
#include "platform/shared_memory.h"
#include "platform/shared_object_posix.h"

namespace platform {

struct SharedMemory::State {
  posix::SharedObject object;
};

// State exists from construction on, so the accessors below need no null check.
SharedMemory::SharedMemory() : state_(std::make_unique<State>()) {}
SharedMemory::~SharedMemory() = default;

bool SharedMemory::CreateOrOpen(std::string_view name, ObjectScope scope, std::size_t size,
                                bool* alreadyExisted) {
  using Opened = posix::SharedObject::Opened;
  // A fresh object reads as zeros already (it was truncated to nothing first).
  const Opened opened =
      state_->object.CreateOrOpen(posix::SharedObjectName('m', name, scope), size, [](void*) {});
  // Set to false on failure as well as on creation.
  if (alreadyExisted != nullptr) {
    *alreadyExisted = opened == Opened::Existing;
  }
  return opened != Opened::Failed;
}

bool SharedMemory::OpenExisting(std::string_view name, ObjectScope scope) {
  return state_->object.OpenExisting(posix::SharedObjectName('m', name, scope));
}

bool SharedMemory::IsOpen() const { return state_->object.IsOpen(); }
void* SharedMemory::data() const { return state_->object.view(); }
std::size_t SharedMemory::size() const { return state_->object.size(); }
void SharedMemory::Close() { state_->object.Close(); }

}  // namespace platform
