#pragma once

#include <cstdint>

#include "platform/code_page.h"

// Switches the system code page for one test and puts the previous one back afterwards, so the
// double-byte rules run for real.
class CodePageGuard {
 public:
  explicit CodePageGuard(uint32_t codePage) : previous_(platform::GetSystemCodePage()) {
    platform::SetSystemCodePage(codePage);
  }
  ~CodePageGuard() { platform::SetSystemCodePage(previous_); }
  CodePageGuard(const CodePageGuard&) = delete;
  CodePageGuard& operator=(const CodePageGuard&) = delete;

 private:
  uint32_t previous_;
};
