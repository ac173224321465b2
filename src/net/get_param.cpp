/*
 * Finds a named value by putting "&" before both the text and "name=", so a match always starts at
 * a pair boundary, including the first pair.
 */
#include "net/get_param.h"

std::string GetParam(std::string_view text, std::string_view name) {
  const std::string pairs = "&" + std::string(text);
  const std::string needle = "&" + std::string(name) + "=";
  const std::size_t found = pairs.find(needle);
  if (found == std::string::npos) {
    return {};
  }
  const std::size_t start = found + needle.size();
  const std::size_t end = pairs.find('&', start);
  return pairs.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
