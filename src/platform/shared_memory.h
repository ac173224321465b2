#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/named_objects.h"

// Named shared memory that lives as long as a process holds it. A process that crashed while it
// held a block never keeps the next start from creating it anew: a block nobody holds counts as
// absent, whatever is left of it.
namespace platform {

class SharedMemory {
 public:
  SharedMemory();
  ~SharedMemory();
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;

  // Creates a zero-filled block of size bytes under the name, or opens the live block of that
  // name. alreadyExisted (when given) tells which; the view of an existing block has that block's
  // own size, which may differ from size. False when neither was possible.
  bool CreateOrOpen(std::string_view name, ObjectScope scope, std::size_t size,
                    bool* alreadyExisted = nullptr);
  // Opens the live block of that name; false when there is none.
  bool OpenExisting(std::string_view name, ObjectScope scope);

  bool IsOpen() const;
  // The mapped view and its real size (0 when closed).
  void* data() const;
  std::size_t size() const;
  // Unmaps and lets go; the last holder removes the name.
  void Close();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
