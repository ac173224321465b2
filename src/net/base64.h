#pragma once

#include <string>
#include <string_view>

// Standard Base64 with the RFC 4648 alphabet, padded with "=" to a multiple of 4.
std::string Base64Encode(std::string_view bytes);
