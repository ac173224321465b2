#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/code_page.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/profile.h"

namespace platform {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kBlanks = " \t\v\f\r";

// A profile file as lines without their line ends. A UTF-8 mark at the head is kept aside so
// that it neither spoils the first line's name nor gets lost on rewrite.
struct ProfileLines {
  std::string mark;
  std::vector<std::string> lines;
};

enum class LoadResult { kLoaded, kMissing, kFailed };

LoadResult LoadProfile(std::string_view path, ProfileLines& profile) {
  FileHandle file = OpenFile(path, "rb");
  if (!file) {
    const uint32_t error = GetLastError();
    return error == kErrorFileNotFound || error == kErrorPathNotFound ? LoadResult::kMissing
                                                                      : LoadResult::kFailed;
  }
  std::string content;
  char chunk[8192];
  std::size_t count = 0;
  while ((count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    content.append(chunk, count);
  }
  if (std::ferror(file.get())) {
    SetLastErrorFromErrno();
    return LoadResult::kFailed;
  }

  std::string_view rest = content;
  if (rest.starts_with(kUtf8Mark)) {
    profile.mark = kUtf8Mark;
    rest.remove_prefix(kUtf8Mark.size());
  }
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    profile.lines.emplace_back(line);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return LoadResult::kLoaded;
}

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Names compare without regard to ASCII case; the code page's own mapping keeps a trail byte
// in "A".."Z" from folding.
bool NamesEqual(std::string_view left, std::string_view right) {
  return left.size() == right.size() && ToLowerCodePage(left) == ToLowerCodePage(right);
}

// The name of a "[name]" line.
std::optional<std::string_view> SectionName(std::string_view line) {
  const std::string_view text = Trim(line);
  if (!text.starts_with('[')) {
    return std::nullopt;
  }
  const std::string_view inside = text.substr(1);
  return Trim(inside.substr(0, FindChar(inside, ']')));
}

struct KeyLine {
  std::string_view key;
  std::string_view value;
};

// A "key=value" line; comment lines and lines without "=" hold no key.
std::optional<KeyLine> ParseKeyLine(std::string_view line) {
  const std::string_view text = Trim(line);
  if (text.empty() || text.starts_with(';')) {
    return std::nullopt;
  }
  const std::size_t equals = FindChar(text, '=');
  if (equals == std::string_view::npos) {
    return std::nullopt;
  }
  return KeyLine{Trim(text.substr(0, equals)), Trim(text.substr(equals + 1))};
}

// Where a key lives in the lines: the first section of that name, and in it the first line of
// that key. sectionEnd is the index just after the section's last non-blank line, where a new
// key goes.
struct KeyLocation {
  std::optional<std::size_t> sectionLine;
  std::optional<std::size_t> keyLine;
  std::size_t sectionEnd = 0;
};

KeyLocation FindKey(const std::vector<std::string>& lines, std::string_view section,
                    std::string_view key) {
  KeyLocation location;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::string& line = lines[index];
    if (const auto name = SectionName(line)) {
      if (location.sectionLine) {
        break;
      }
      if (NamesEqual(*name, section)) {
        location.sectionLine = index;
        location.sectionEnd = index + 1;
      }
      continue;
    }
    if (!location.sectionLine) {
      continue;
    }
    if (!Trim(line).empty()) {
      location.sectionEnd = index + 1;
    }
    if (location.keyLine) {
      continue;
    }
    const auto entry = ParseKeyLine(line);
    if (entry && NamesEqual(entry->key, key)) {
      location.keyLine = index;
    }
  }
  return location;
}

// A value wrapped in a matching pair of quotes is read without them.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The value of the key, or nothing when the file, the section or the key is missing.
std::optional<std::string> LookUpValue(std::string_view path, std::string_view section,
                                       std::string_view key) {
  ProfileLines profile;
  if (LoadProfile(path, profile) != LoadResult::kLoaded) {
    return std::nullopt;
  }
  const KeyLocation location = FindKey(profile.lines, Trim(section), Trim(key));
  if (!location.keyLine) {
    return std::nullopt;
  }
  const auto entry = ParseKeyLine(profile.lines[*location.keyLine]);
  return std::string(Unquote(entry->value));
}

// At most limit bytes, cut before a character that would not fit whole, so that a double-byte
// character is never split into a lone lead byte.
std::string_view CutToLimit(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) {
    return text;
  }
  std::size_t end = 0;
  for (std::size_t next = NextCharOffset(text, 0); next <= limit;
       next = NextCharOffset(text, next)) {
    end = next;
  }
  return text.substr(0, end);
}

// Written beside the file and renamed over it, so that a crash or a full disk in the middle leaves
// the old file or the new one, never a torn or empty one.
bool SaveProfile(std::string_view path, const ProfileLines& profile) {
  std::string content = profile.mark;
  for (const std::string& line : profile.lines) {
    content += line;
    content += "\r\n";
  }
  static std::atomic<unsigned> counter{0};
  const std::string temporary =
      std::string(path) + "." + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
  FileHandle file = OpenFile(temporary, "wb");
  if (!file) {
    return false;
  }
  const bool written =
      std::fwrite(content.data(), 1, content.size(), file.get()) == content.size() &&
      std::fflush(file.get()) == 0 && fsync(fileno(file.get())) == 0;
  if (!written) {
    SetLastErrorFromErrno();
  }
  file.reset();
  if (!written || !ReplacePath(temporary, path)) {
    const uint32_t error = GetLastError();
    RemoveFile(temporary);
    SetLastError(error);
    return false;
  }
  return true;
}

}  // namespace

std::string ReadProfileString(std::string_view path, std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::size_t bufferSize) {
  if (bufferSize == 0) {
    return {};
  }
  const std::optional<std::string> found = LookUpValue(path, section, key);
  std::string_view value = found ? std::string_view(*found) : defaultValue;
  // The default loses its trailing blanks too, and a text ends at its first NUL.
  if (!found) {
    value = value.substr(0, value.find_last_not_of(kBlanks) + 1);
  }
  value = value.substr(0, value.find('\0'));
  return std::string(CutToLimit(value, bufferSize - 1));
}

bool WriteProfileString(std::string_view path, std::string_view section, std::string_view key,
                        std::string_view value) {
  const std::string_view sectionName = Trim(section);
  const std::string_view keyName = Trim(key);
  if (sectionName.empty() || keyName.empty()) {
    SetLastError(kErrorInvalidParameter);
    return false;
  }
  ProfileLines profile;
  // A file that exists but cannot be read is left alone rather than overwritten.
  if (LoadProfile(path, profile) == LoadResult::kFailed) {
    return false;
  }

  const KeyLocation location = FindKey(profile.lines, sectionName, keyName);
  if (location.keyLine) {
    std::string& line = profile.lines[*location.keyLine];
    line = std::string(ParseKeyLine(line)->key) + "=" + std::string(value);
  } else {
    std::string entry = std::string(keyName) + "=" + std::string(value);
    if (location.sectionLine) {
      profile.lines.insert(profile.lines.begin() + static_cast<std::ptrdiff_t>(location.sectionEnd),
                           std::move(entry));
    } else {
      profile.lines.push_back("[" + std::string(sectionName) + "]");
      profile.lines.push_back(std::move(entry));
    }
  }
  return SaveProfile(path, profile);
}

int ReadProfileInt(std::string_view path, std::string_view section, std::string_view key,
                   int defaultValue) {
  const std::optional<std::string> found = LookUpValue(path, section, key);
  if (!found) {
    return defaultValue;
  }
  std::string_view text = *found;
  bool negative = false;
  if (text.starts_with('-') || text.starts_with('+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Too many digits stop at the limit of an int instead of overflowing.
  constexpr int64_t kLimit = int64_t{std::numeric_limits<int>::max()} + 1;
  int64_t magnitude = 0;
  for (char digit : text) {
    if (digit < '0' || digit > '9') {
      break;
    }
    magnitude = std::min(magnitude * 10 + (digit - '0'), kLimit);
  }
  const int64_t number = negative ? -magnitude : std::min(magnitude, kLimit - 1);
  return static_cast<int>(number);
}

}  // namespace platform
