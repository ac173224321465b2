/*
 * Decodes form text in one pass. Plain bytes are copied, "+" becomes a blank, and "%" with two hex
 * digits is folded into one byte.
 */
#include "support/url_decode.h"

#include "support/text/hex_digit.h"

namespace support {

std::string UrlDecode(std::string_view input) {
  std::string output;
  output.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char byte = input[i];
    if (byte == '+') {
      output += ' ';
    } else if (byte == '%') {
      // A digit position past the end reads as -1, so "%4" at the end drops "%" and keeps "4".
      const int high = i + 1 < input.size() ? text::HexDigitValue(input[i + 1]) : -1;
      const int low = i + 2 < input.size() ? text::HexDigitValue(input[i + 2]) : -1;
      if (high >= 0 && low >= 0) {
        // "%41" gives 4 * 16 + 1 = 65; i then skips both digits.
        output += static_cast<char>(high * 16 + low);
        i += 2;
      }
    } else {
      output += byte;
    }
  }
  return output;
}

}  // namespace support
