/*
 * Implements SharedMemory on Windows with named page-file-backed sections. Both open paths build
 * the name from the scope prefix, get a mapping handle and map the whole section through MapView.
 * Only then do they allocate State, so a block is open exactly when state_ is non-null.
 */
#include <windows.h>

#include <string>

#include "platform/errors.h"
#include "platform/shared_memory.h"

// Page-file-backed sections: the system removes one when its last holder closes it, so a crashed
// holder never leaves a block behind.
namespace platform {

// Owns the mapping handle and its view. The destructor unmaps before closing the handle, and Close
// releases both by dropping State.
struct SharedMemory::State {
  HANDLE mapping = nullptr;
  void* view = nullptr;
  std::size_t size = 0;
  ~State() {
    if (view != nullptr) {
      UnmapViewOfFile(view);
    }
    if (mapping != nullptr) {
      CloseHandle(mapping);
    }
  }
};

namespace {

// Maps the whole section; the mapping handle is closed when the view cannot be made.
bool MapView(HANDLE mapping, void*& view, std::size_t& size) {
  // Offset 0 and length 0 map the section from its start to its end.
  view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  if (view == nullptr) {
    SetLastError(static_cast<uint32_t>(::GetLastError()));
    CloseHandle(mapping);
    return false;
  }
  MEMORY_BASIC_INFORMATION region{};
  // The view's size comes from the region query and is a whole number of pages: with 4 KiB pages,
  // a 100-byte request reports 4096.
  VirtualQuery(view, &region, sizeof region);
  size = region.RegionSize;
  return true;
}

}  // namespace

SharedMemory::SharedMemory() = default;
SharedMemory::~SharedMemory() = default;

bool SharedMemory::CreateOrOpen(std::string_view name, ObjectScope scope, std::size_t size,
                                bool* alreadyExisted) {
  // Any block already held is let go first, even if this call then fails.
  Close();
  const std::string fullName = ObjectNamespacePrefix(scope) + std::string(name);
  // The size is split into high and low DWORDs, so 0x100000010 gives 1 and 0x10.
  const auto wide = static_cast<unsigned long long>(size);
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE,
                                      static_cast<DWORD>(wide >> 32),
                                      static_cast<DWORD>(wide & 0xFFFFFFFFULL), fullName.c_str());
  if (mapping == nullptr) {
    SetLastError(static_cast<uint32_t>(::GetLastError()));
    return false;
  }
  // The system error must be read right after a successful create. An existing section keeps its
  // own size.
  if (alreadyExisted != nullptr) {
    *alreadyExisted = ::GetLastError() == ERROR_ALREADY_EXISTS;
  }
  void* view = nullptr;
  std::size_t mappedSize = 0;
  if (!MapView(mapping, view, mappedSize)) {
    return false;
  }
  state_ = std::make_unique<State>();
  state_->mapping = mapping;
  state_->view = view;
  state_->size = mappedSize;
  return true;
}

bool SharedMemory::OpenExisting(std::string_view name, ObjectScope scope) {
  Close();
  const std::string fullName = ObjectNamespacePrefix(scope) + std::string(name);
  HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, fullName.c_str());
  if (mapping == nullptr) {
    SetLastError(static_cast<uint32_t>(::GetLastError()));
    return false;
  }
  void* view = nullptr;
  std::size_t mappedSize = 0;
  if (!MapView(mapping, view, mappedSize)) {
    return false;
  }
  state_ = std::make_unique<State>();
  state_->mapping = mapping;
  state_->view = view;
  state_->size = mappedSize;
  return true;
}

bool SharedMemory::IsOpen() const { return state_ != nullptr; }

void* SharedMemory::data() const { return state_ ? state_->view : nullptr; }

std::size_t SharedMemory::size() const { return state_ ? state_->size : 0; }

void SharedMemory::Close() { state_.reset(); }

}  // namespace platform
