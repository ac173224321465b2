#include <json/json.h>

#include <mutex>
#include <string>

#include "engine/cloth_manager.h"
#include "engine/journal_recovery.h"
#include "engine/state_files.h"
#include "engine/state_lock.h"
#include "platform/code_page.h"
#include "support/xml/xml_document.h"

namespace engine {
namespace {

// What the page gets when nothing is applied; "9999" is its marker for that.
constexpr std::string_view kNothingApplied =
    "[{\"ClothId\":\"9999\",\"FormClothName\":\"\",\"Gender\":\"\",\"Race\":\"\",\"ToClothName\":"
    "\"\"}]";

// The outfit name older versions swapped from; their entries lack it.
std::string OlderFormClothName() {
  std::string text;
  platform::ConvertCodePage(platform::kCodePageUtf8, platform::kCodePageAnsi, "洪门", text);
  return text;
}

// Compact JSON with members ordered by name and one line feed, as the page has always read it.
// Texts stay the bytes of the system code page: the page's side converts them, so they must not
// be re-encoded as UTF-8 escapes here.
std::string WriteCompact(const Json::Value& root) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, root) + "\n";
}

}  // namespace

std::string ClothManager::GetCurrentClothesJson() {
  // This runs on the user-interface thread, which must not wait for a worker that may be waiting
  // for it. While a worker holds the lock the file is only read: it is replaced in one rename,
  // so it reads whole, and older entries are converted for this reply only.
  std::unique_lock<std::mutex> lock(StateFileMutex(), std::try_to_lock);
  const bool mayWrite = lock.owns_lock() && engine::FinishInterruptedWork();
  Json::Value root;
  support::XmlDocument state;
  if (state.LoadFile(StateFilePath()) && EnterStateList(state, "AppliedList")) {
    while (state.FindElement("HZ")) {
      const std::string olderName = state.GetAttribute("ClothName");
      if (!olderName.empty()) {
        state.SetAttribute("FormClothName", OlderFormClothName());
        state.SetAttribute("ToClothName", olderName);
        state.SetAttribute("Gender", platform::ToLowerCodePage(state.GetAttribute("Gender")));
        state.SetAttribute("ClothName", "");
        if (mayWrite) {
          SaveStateFile(state);
        }
      }
      Json::Value item(Json::objectValue);
      item["ClothId"] = state.GetAttribute("ClothId");
      item["FormClothName"] = state.GetAttribute("FormClothName");
      item["ToClothName"] = state.GetAttribute("ToClothName");
      item["Gender"] = state.GetAttribute("Gender");
      item["Race"] = state.GetAttribute("Race");
      root.append(item);
    }
  }
  std::string text = WriteCompact(root);
  if (text == "null\n") {
    return std::string(kNothingApplied);
  }
  return text;
}

}  // namespace engine
