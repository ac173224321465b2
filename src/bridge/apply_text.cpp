#include "bridge/apply_text.h"

#include <json/json.h>

#include <utility>

#include "engine/apply_request.h"

ApplyTextKind ReadApplyText(std::string_view text,
                            std::vector<engine::ClothSwapRequest>& requests) {
  requests.clear();
  Json::Value root;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  // The same reader as the engine's, comments allowed.
  Json::Reader reader(Json::Features::all());
#pragma GCC diagnostic pop
  bool parsed = false;
  try {
    parsed = reader.parse(text.data(), text.data() + text.size(), root, false);
  } catch (const Json::Exception&) {
    // Nesting deeper than the reader's stack limit throws; such a text is no list of swaps.
  }
  if (!parsed || !root.isArray()) {
    return ApplyTextKind::NotAList;
  }
  if (root.empty()) {
    return ApplyTextKind::EmptyList;
  }
  std::vector<engine::ClothSwapRequest> usable;
  if (!engine::ParseApplyRequest(text, usable) || usable.empty()) {
    return ApplyTextKind::NoneUsable;
  }
  const bool skipped = usable.size() < root.size();
  requests = std::move(usable);
  return skipped ? ApplyTextKind::SomeSkipped : ApplyTextKind::AllUsable;
}
