#pragma once

#include <string_view>
#include <vector>

#include "engine/cloth_records.h"

// How a page's apply text reads, before any window opens.
enum class ApplyTextKind {
  NotAList,     // not JSON, or JSON whose root is not an array
  EmptyList,    // the explicit empty array: undo every swap
  NoneUsable,   // a non-empty array without one usable swap
  SomeSkipped,  // usable swaps, and elements that had to be skipped
  AllUsable,
};
// Reads the text (system code page) into requests; requests stays empty unless swaps are usable.
ApplyTextKind ReadApplyText(std::string_view text, std::vector<engine::ClothSwapRequest>& requests);
