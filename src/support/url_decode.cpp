#include "support/url_decode.h"

namespace support {
namespace {

int HexDigitValue(char digit) {
  if (digit >= '0' && digit <= '9') {
    return digit - '0';
  }
  if (digit >= 'A' && digit <= 'F') {
    return digit - 'A' + 10;
  }
  if (digit >= 'a' && digit <= 'f') {
    return digit - 'a' + 10;
  }
  return -1;
}

}  // namespace

std::string UrlDecode(std::string_view input) {
  std::string output;
  output.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    const char byte = input[i];
    if (byte == '+') {
      output += ' ';
    } else if (byte == '%') {
      const int high = i + 1 < input.size() ? HexDigitValue(input[i + 1]) : -1;
      const int low = i + 2 < input.size() ? HexDigitValue(input[i + 2]) : -1;
      if (high >= 0 && low >= 0) {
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
