#pragma once

#include <cstdint>

namespace platform {

// The system code page when no test has chosen another: UTF-8 on Linux, the ANSI code page of the
// running system on Windows.
uint32_t DefaultSystemCodePage();

}  // namespace platform
