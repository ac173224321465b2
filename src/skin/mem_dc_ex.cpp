/*
 * Double-buffers drawing over the target's clip box, or draws straight on the target when printing
 * or when no memory can be made. The destructor copies the buffer back in one step.
 */
#include "skin/mem_dc_ex.h"

CMemDCEx::CMemDCEx(framework::CDC* target) : m_target(target), m_area(target->GetClipBox()) {
  if (!target->IsPrinting() && CreateMemory(m_area.Width(), m_area.Height())) {
    m_memory = true;
    SetViewportOrg(-m_area.left, -m_area.top);
  } else {
    AttachNative(target->NativeContext(), m_area);
  }
}

CMemDCEx::~CMemDCEx() {
  if (m_memory) {
    m_target->BitBlt(m_area.left, m_area.top, m_area.Width(), m_area.Height(), *this, m_area.left,
                     m_area.top);
  }
}
