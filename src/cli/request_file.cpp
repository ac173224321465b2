#include "cli/request_file.h"

#include <json/json.h>

#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>

#include "engine/apply_request.h"
#include "platform/files.h"
#include "support/utf8_to_ansi.h"

namespace cli {
namespace {

bool ReadRequestText(const std::string& source, std::string& text) {
  if (source == "-") {
    std::ostringstream buffer;
    buffer << std::cin.rdbuf();
    text = buffer.str();
    return !std::cin.bad();
  }
  const platform::FileHandle file = platform::OpenFile(source, "rb");
  if (!file) {
    return false;
  }
  char block[4096];
  std::size_t got = 0;
  while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) {
    text.append(block, got);
  }
  return std::ferror(file.get()) == 0;
}

// The same reading the engine does (comments allowed), to look at the elements one by one.
bool ParseJson(const std::string& text, Json::Value& root) {
  Json::CharReaderBuilder builder;
  builder["allowComments"] = true;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  try {
    return reader->parse(text.data(), text.data() + text.size(), &root, nullptr);
  } catch (const Json::Exception&) {
    // Nesting deeper than the reader's stack limit throws; such a text is no request.
    return false;
  }
}

}  // namespace

bool LoadApplyRequest(const std::string& source, std::vector<engine::ClothSwapRequest>& requests,
                      std::string& error) {
  std::string utf8;
  if (!ReadRequestText(source, utf8)) {
    error = "cannot read the request '" + source + "'";
    return false;
  }
  // The file is UTF-8 like every JSON file; the engine takes the page's texts in the system code
  // page, as the page's bridge hands them over.
  const std::string text = support::Utf8ToAnsi(utf8);
  Json::Value root;
  if (!ParseJson(text, root) || !engine::ParseApplyRequest(text, requests)) {
    error = "the request '" + source + "' is not JSON";
    return false;
  }
  if (!root.isArray()) {
    error = "the request '" + source + "' is not a JSON array of swaps";
    return false;
  }
  // The engine skips what it cannot take; each element is tried on its own to name the culprit.
  Json::StreamWriterBuilder writer;
  for (Json::ArrayIndex index = 0; index < root.size(); ++index) {
    if (root[index].isNull()) {
      continue;
    }
    Json::Value single(Json::arrayValue);
    single.append(root[index]);
    std::vector<engine::ClothSwapRequest> taken;
    engine::ParseApplyRequest(Json::writeString(writer, single), taken);
    if (taken.size() != 1) {
      error = "element " + std::to_string(index + 1) + " of the request '" + source +
              "' is not a swap object (text members ModuleFileName, FormClothesName, "
              "ToClothesName, Gender, Race and a 32-bit integer ClothesInfoId)";
      return false;
    }
  }
  return true;
}

}  // namespace cli
