#pragma once

#include <cstddef>
#include <string>

#include "platform/shared_memory.h"

namespace upgrade {

// The shared memory the updater reads the block from, held (and so kept alive) for as long as
// the holder lives.
class CFileMapping {
 public:
  CFileMapping() = default;
  virtual ~CFileMapping();
  CFileMapping(const CFileMapping&) = delete;
  CFileMapping& operator=(const CFileMapping&) = delete;

  // Opens the live mapping of that name or creates one of size bytes, and copies size bytes of
  // data into it: 1 when copied, else 0. A mapping smaller than size is never written.
  int WriteMapping(std::size_t size, const std::string& name, const void* data);

  platform::SharedMemory m_hMapping;
  void* m_pView = nullptr;
};

}  // namespace upgrade
