#include "upgrade/file_mapping.h"

#include <cstring>

namespace upgrade {

CFileMapping::~CFileMapping() { m_hMapping.Close(); }

int CFileMapping::WriteMapping(std::size_t size, const std::string& name, const void* data) {
  m_pView = nullptr;
  if (!m_hMapping.CreateOrOpen(name, platform::ObjectScope::User, size)) {
    return 0;
  }
  // A live mapping of another program's making may be smaller than the block.
  if (m_hMapping.size() < size) {
    m_hMapping.Close();
    return 0;
  }
  m_pView = m_hMapping.data();
  std::memcpy(m_pView, data, size);
  return 1;
}

}  // namespace upgrade
