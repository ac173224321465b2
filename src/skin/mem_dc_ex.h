#pragma once

#include "framework/dc.h"

// A memory context the size of the target's drawable area, with the origin moved so that the
// target's coordinates work unchanged; what is drawn reaches the target in one copy when the
// object goes away. A printing target is drawn on directly.
class CMemDCEx : public framework::CDC {
 public:
  explicit CMemDCEx(framework::CDC* target);
  ~CMemDCEx() override;
  CMemDCEx(const CMemDCEx&) = delete;
  CMemDCEx& operator=(const CMemDCEx&) = delete;

 private:
  framework::CDC* m_target;
  framework::CRect m_area;
  bool m_memory = false;
};
