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
  if (!reader.parse(text.data(), text.data() + text.size(), root, false) || !root.isArray()) {
    return ApplyTextKind::NotAList;
  }
  if (root.empty()) {
    return ApplyTextKind::EmptyList;
  }
  std::vector<engine::ClothSwapRequest> parsed;
  if (!engine::ParseApplyRequest(text, parsed) || parsed.empty()) {
    return ApplyTextKind::NoneUsable;
  }
  const bool skipped = parsed.size() < root.size();
  requests = std::move(parsed);
  return skipped ? ApplyTextKind::SomeSkipped : ApplyTextKind::AllUsable;
}
