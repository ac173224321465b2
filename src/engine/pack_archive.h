#pragma once

#include <string>

#include "support/zip/zip_extractor.h"

namespace engine {

// Opens a pack and counts its entries. False, before anything in the game changes, when the
// file is no archive or holds more entries than any costume pack.
bool OpenPackArchive(support::ZipExtractor& archive, const std::string& packPath, int& entryCount);

}  // namespace engine
