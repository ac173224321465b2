/*
 * Declares the help and version printers, each writing to the given stream.
 */
#pragma once

#include <cstdio>

namespace cli {

void PrintUsage(std::FILE* out);
void PrintVersion(std::FILE* out);

}  // namespace cli
