#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/named_objects.h"

// What shared memory and events have in common on POSIX: an object under /dev/shm, mapped, whose
// life is tied to the processes that hold it by a shared lock on its first byte. A process that
// finds nobody holding the lock takes the object as new, whatever a crashed holder left in it.
namespace platform::posix {

// The shm_open name of an object of that kind ('m' memory, 'e' event).
std::string SharedObjectName(char kind, std::string_view name, ObjectScope scope);

class SharedObject {
 public:
  SharedObject() = default;
  ~SharedObject() { Close(); }
  SharedObject(const SharedObject&) = delete;
  SharedObject& operator=(const SharedObject&) = delete;

  enum class Opened { Failed, Created, Existing };
  // Creates the object with size zero bytes, or joins the live one of that name. initialise
  // runs on a new object's view before any other process can join it.
  template <typename Initialise>
  Opened CreateOrOpen(const std::string& shmName, std::size_t size, Initialise initialise) {
    const Opened opened = Attach(shmName, size, true);
    if (opened == Opened::Created) {
      initialise(view_);
      FinishCreation();
    }
    return opened;
  }
  // Joins the live object of that name; false when there is none.
  bool OpenExisting(const std::string& shmName) {
    return Attach(shmName, 0, false) == Opened::Existing;
  }

  bool IsOpen() const { return view_ != nullptr; }
  void* view() const { return view_; }
  std::size_t size() const { return size_; }
  void Close();

 private:
  Opened Attach(const std::string& shmName, std::size_t size, bool create);
  void FinishCreation();
  bool Map(std::size_t size);

  std::string name_;
  int descriptor_ = -1;
  void* view_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace platform::posix
