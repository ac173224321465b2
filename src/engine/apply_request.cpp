#include "engine/apply_request.h"

#include <json/json.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace engine {
namespace {

std::optional<std::string> TextMember(const Json::Value& element, const char* name) {
  const Json::Value& member = element[name];
  if (member.isNull()) {
    return std::string();
  }
  if (!member.isString()) {
    return std::nullopt;
  }
  return member.asString();
}

std::optional<std::string> IdMember(const Json::Value& element) {
  const Json::Value& member = element["ClothesInfoId"];
  if (member.isNull()) {
    return std::string("0");
  }
  if (member.isBool()) {
    return std::string(member.asBool() ? "1" : "0");
  }
  if (member.isInt()) {
    return std::to_string(member.asInt());
  }
  if (member.isDouble()) {
    // A real counts when its whole part fits; the fraction is cut off as the page expects.
    const double value = member.asDouble();
    if (std::isfinite(value) && value > double(std::numeric_limits<int32_t>::min()) - 1.0 &&
        value < double(std::numeric_limits<int32_t>::max()) + 1.0) {
      return std::to_string(static_cast<int32_t>(value));
    }
  }
  return std::nullopt;
}

std::optional<ClothSwapRequest> RequestFrom(const Json::Value& element) {
  if (!element.isObject()) {
    return std::nullopt;
  }
  auto moduleFileName = TextMember(element, "ModuleFileName");
  auto clothesInfoId = IdMember(element);
  auto formClothesName = TextMember(element, "FormClothesName");
  auto toClothesName = TextMember(element, "ToClothesName");
  auto gender = TextMember(element, "Gender");
  auto race = TextMember(element, "Race");
  if (!moduleFileName || !clothesInfoId || !formClothesName || !toClothesName || !gender || !race) {
    return std::nullopt;
  }
  return ClothSwapRequest{*moduleFileName, *clothesInfoId, *formClothesName,
                          *toClothesName,  *gender,        *race};
}

// The reader throws instead of failing when arrays or objects nest deeper than its stack limit;
// such a text is no request either. Comments are allowed.
bool ParsesAsJson(std::string_view json, Json::Value& root) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  Json::Reader reader(Json::Features::all());
#pragma GCC diagnostic pop
  try {
    return reader.parse(json.data(), json.data() + json.size(), root, false);
  } catch (const Json::Exception&) {
    return false;
  }
}

}  // namespace

bool ParseApplyRequest(std::string_view json, std::vector<ClothSwapRequest>& requests) {
  Json::Value root;
  if (!ParsesAsJson(json, root)) {
    return false;
  }
  if (!root.isArray()) {
    // An object or a scalar holds no list of swaps; nothing to take from it.
    return true;
  }
  for (Json::ArrayIndex index = 0; index < root.size(); ++index) {
    if (auto request = RequestFrom(root[index])) {
      requests.push_back(std::move(*request));
    }
  }
  return true;
}

}  // namespace engine
