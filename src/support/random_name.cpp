/*
 * Builds an eight-digit upper-case hex name by reseeding the C runtime generator from the clock,
 * then taking one rand() value modulo 16 per digit.
 */
#include "support/random_name.h"

#include <cstdlib>

#include "platform/clock.h"

namespace support {

std::string MakeRandomHexName() {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::srand(static_cast<unsigned>(platform::CurrentCalendarTime()));
  std::string name;
  for (int i = 0; i < 8; ++i) {
    name += kDigits[std::rand() % 16];
  }
  return name;
}

}  // namespace support
