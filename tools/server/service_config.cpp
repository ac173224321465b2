/*
 * Parses the version service's INI-style config text and expands placeholders in its values.
 * FindToolSection walks the text line by line and passes each entry under a header equal to the
 * tool name to TakeEntry, which fills the known fields or appends to replyValues. ExpandValue
 * later rewrites those values, resolving "{md5:NAME}" through ResolveRootFile.
 */
#include "service_config.h"

#include <charconv>
#include <string_view>

#include "static_files.h"
#include "support/crypto/file_md5.h"

namespace vestra_server {
namespace {

// Strips blanks, tabs and carriage returns from both ends, so CRLF lines parse like LF lines; an
// all-blank text gives the empty view.
std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Accepts only a whole non-negative decimal: "12x", "-5" or an empty text give fallback.
int NumberOr(std::string_view text, int fallback) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} && end == text.data() + text.size() && value >= 0 ? value : fallback;
}

void TakeEntry(ToolSection& section, std::string_view name, std::string_view value) {
  if (name == "ServiceKey") {
    section.serviceKey = value;
  } else if (name == "Fault") {
    section.fault = value;
  } else if (name == "StallSeconds") {
    // A malformed value keeps the earlier setting, which is 120 unless an earlier StallSeconds
    // line changed it.
    section.stallSeconds = NumberOr(value, section.stallSeconds);
  } else if (name == "DelayMs") {
    section.delayMilliseconds = NumberOr(value, 0);
  } else {
    section.replyValues.emplace_back(name, value);
  }
}

}  // namespace

std::optional<ToolSection> FindToolSection(const std::string& configText,
                                           const std::string& toolName) {
  std::optional<ToolSection> found;
  bool inSection = false;
  std::string_view rest = configText;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = Trim(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') {
      continue;
    }
    if (line.front() == '[' && line.back() == ']') {
      // A repeated header for the same tool reopens the one section, so entries from both are
      // merged; emplace runs only the first time.
      inSection = Trim(line.substr(1, line.size() - 2)) == toolName;
      if (inSection && !found) {
        found.emplace();
      }
      continue;
    }
    const std::size_t equals = line.find('=');
    // Entries before any header, in other tools' sections, or on lines without "=" are dropped.
    if (inSection && equals != std::string_view::npos) {
      TakeEntry(*found, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    }
  }
  return found;
}

std::string ExpandValue(const std::string& value, const std::string& base,
                        const std::filesystem::path& root) {
  static constexpr std::string_view kBase = "{base}";
  static constexpr std::string_view kMd5 = "{md5:";
  std::string expanded;
  std::size_t at = 0;
  while (at < value.size()) {
    if (value.compare(at, kBase.size(), kBase) == 0) {
      expanded += base;
      at += kBase.size();
      continue;
    }
    // close is the first "}" from here, so "{md5:a}b}" names "a"; a "{md5:" with no "}" after it
    // is copied as plain text.
    const std::size_t close = value.find('}', at);
    if (value.compare(at, kMd5.size(), kMd5) == 0 && close != std::string::npos) {
      const std::string name = value.substr(at + kMd5.size(), close - at - kMd5.size());
      // The leading "/" turns NAME into a request path, so a ".." part or a folder yields no file
      // and the placeholder expands to nothing.
      if (const auto file = ResolveRootFile(root, "/" + name)) {
        expanded += support::FileMd5(file->string());
      }
      at = close + 1;
      continue;
    }
    expanded += value[at++];
  }
  return expanded;
}

}  // namespace vestra_server
