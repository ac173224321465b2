#pragma once

#include <string>
#include <vector>

#include "engine/cloth_records.h"

namespace cli {

// Reads the page's apply request from a file, or from standard input for "-". The page's own
// path takes whatever parses; from a terminal a typing error must not silently undo the swaps in
// force or drop a swap, so the text must be a JSON array whose every element (nulls aside) is a
// swap object. False with a message otherwise.
bool LoadApplyRequest(const std::string& source, std::vector<engine::ClothSwapRequest>& requests,
                      std::string& error);

}  // namespace cli
