/*
 * Converts text between the system code page and UTF-8 for the toolkit. When the system code page
 * is already UTF-8, or the platform conversion fails, each function returns its input unchanged
 * rather than an empty or partial text.
 */
#include "framework/text_encoding.h"

#include "platform/code_page.h"

namespace framework {

std::string ToUtf8(std::string_view systemText) {
  const uint32_t codePage = platform::GetSystemCodePage();
  std::string out;
  if (codePage == platform::kCodePageUtf8 ||
      !platform::ConvertCodePage(codePage, platform::kCodePageUtf8, systemText, out)) {
    return std::string(systemText);
  }
  return out;
}

std::string FromUtf8(std::string_view utf8Text) {
  const uint32_t codePage = platform::GetSystemCodePage();
  std::string out;
  if (codePage == platform::kCodePageUtf8 ||
      !platform::ConvertCodePage(platform::kCodePageUtf8, codePage, utf8Text, out)) {
    return std::string(utf8Text);
  }
  return out;
}

}  // namespace framework
