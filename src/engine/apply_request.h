#pragma once

#include <string_view>
#include <vector>

#include "engine/cloth_records.h"

namespace engine {

// Appends one request per object of the page's JSON array. An element outside the contract (not
// an object, a text member that is not a string, a "ClothesInfoId" that is not a 32-bit integer)
// is skipped so that no swap runs on made-up texts; null elements are skipped too. False, with
// the list unchanged, when the text is not JSON.
bool ParseApplyRequest(std::string_view json, std::vector<ClothSwapRequest>& requests);

}  // namespace engine
