#pragma once

#include <string>

// A fresh nonce for one exchange with the version service: 8 characters of "0123456789ABCDEF"
// from the system's random source, so that two exchanges in the same second never share one.
std::string MakeServiceNonce();
