#pragma once

#include <array>
#include <cstdint>

namespace support {

// The published initial Blowfish tables that every key schedule starts from.
extern const std::array<uint32_t, 18> kBlowfishInitialP;
extern const std::array<std::array<uint32_t, 256>, 4> kBlowfishInitialS;

}  // namespace support
