#pragma once

#include <string>

namespace support {

// Eight characters of "0123456789ABCDEF" from the runtime's pseudo-random generator, reseeded
// from the clock in whole seconds: two calls within the same second give the same name.
std::string MakeRandomHexName();

}  // namespace support
