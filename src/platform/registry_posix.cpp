#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/wine_prefix_posix.h"

namespace platform {
namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Wine writes names and strings in C style: backslash escapes, "\x" followed by up to four hex
// digits for a UTF-16 unit, octal escapes; bytes above ASCII, where present, are UTF-8. Reads from
// pos up to the closing delimiter and leaves pos just past it; false when the line ends first.
bool ReadEscaped(std::string_view line, std::size_t& pos, char closing, std::u16string& out) {
  out.clear();
  std::string pendingUtf8;
  auto flushUtf8 = [&]() {
    if (!pendingUtf8.empty()) {
      std::u16string wide;
      MultiByteToWide(kCodePageUtf8, pendingUtf8, wide);
      out += wide;
      pendingUtf8.clear();
    }
  };
  while (pos < line.size()) {
    const char c = line[pos++];
    if (static_cast<unsigned char>(c) >= 0x80) {
      pendingUtf8 += c;
      continue;
    }
    flushUtf8();
    if (c == closing) {
      return true;
    }
    if (c != '\\') {
      out += static_cast<char16_t>(c);
      continue;
    }
    if (pos >= line.size()) {
      return false;
    }
    const char escaped = line[pos++];
    switch (escaped) {
      case 'a':
        out += u'\a';
        break;
      case 'b':
        out += u'\b';
        break;
      case 'e':
        out += static_cast<char16_t>(0x1B);
        break;
      case 'f':
        out += u'\f';
        break;
      case 'n':
        out += u'\n';
        break;
      case 'r':
        out += u'\r';
        break;
      case 't':
        out += u'\t';
        break;
      case 'v':
        out += u'\v';
        break;
      case 'x': {
        unsigned value = 0;
        int digits = 0;
        while (digits < 4 && pos < line.size() && HexDigitValue(line[pos]) >= 0) {
          value = value * 16 + static_cast<unsigned>(HexDigitValue(line[pos++]));
          ++digits;
        }
        out += digits == 0 ? u'x' : static_cast<char16_t>(value);
        break;
      }
      default:
        if (escaped >= '0' && escaped <= '7') {
          unsigned value = static_cast<unsigned>(escaped - '0');
          for (int digits = 1;
               digits < 3 && pos < line.size() && line[pos] >= '0' && line[pos] <= '7'; ++digits) {
            value = value * 8 + static_cast<unsigned>(line[pos++] - '0');
          }
          out += static_cast<char16_t>(value);
        } else if (static_cast<unsigned char>(escaped) >= 0x80) {
          pendingUtf8 += escaped;
        } else {
          out += static_cast<char16_t>(escaped);
        }
        break;
    }
  }
  flushUtf8();
  return false;
}

// Registry names compare without regard to letter case.
bool SameRegistryName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  auto fold = [](char16_t c) -> char16_t {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
  };
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold(a[i]) != fold(b[i])) {
      return false;
    }
  }
  return true;
}

// The string data of a value line's right-hand side: "text" or str(N):"text"; false for every other
// type (dword, hex, ...).
bool ReadStringData(std::string_view line, std::size_t pos, std::u16string& data) {
  if (line.compare(pos, 4, "str(") == 0) {
    const std::size_t close = line.find("):", pos);
    if (close == std::string_view::npos) {
      return false;
    }
    const std::string_view type = line.substr(pos + 4, close - pos - 4);
    if (type != "1" && type != "2") {
      return false;
    }
    pos = close + 2;
  }
  if (pos >= line.size() || line[pos] != '"') {
    return false;
  }
  ++pos;
  return ReadEscaped(line, pos, '"', data);
}

// A drive path ("C:\\Games\\x") seen from Linux: the drive's dosdevices link of the prefix,
// followed by the rest with forward separators. Other texts stay as they are.
std::string MapDrivePath(const std::string& prefix, const std::string& value) {
  if (value.size() < 2 || value[1] != ':' ||
      std::isalpha(static_cast<unsigned char>(value[0])) == 0 ||
      (value.size() > 2 && !IsPathSeparator(value[2]))) {
    return value;
  }
  const char drive[] = {static_cast<char>(std::tolower(static_cast<unsigned char>(value[0]))), ':',
                        '\0'};
  const std::filesystem::path link = std::filesystem::path(prefix) / "dosdevices" / drive;
  std::error_code error;
  const std::filesystem::path target = std::filesystem::canonical(link, error);
  std::string mapped = error ? link.string() : target.string();
  if (mapped.empty() || mapped.back() != '/') {
    mapped += '/';
  }
  // Step by character so that a double-byte character whose second byte equals "\" stays whole.
  const std::string_view rest = value.size() > 3 ? std::string_view(value).substr(3) : "";
  for (std::size_t offset = 0; offset < rest.size();) {
    const std::size_t next = NextCharOffset(rest, offset);
    if (next == offset + 1 && rest[offset] == '\\') {
      mapped += '/';
    } else {
      mapped.append(rest.substr(offset, next - offset));
    }
    offset = next;
  }
  return mapped;
}

}  // namespace

bool ReadCurrentUserString(std::string_view keyPath, std::string_view valueName,
                           std::string& value) {
  value.clear();
  SetLastError(kErrorFileNotFound);
  const std::string prefix = posix::ConfiguredWinePrefix();
  if (prefix.empty()) {
    return false;
  }
  std::u16string wantedKey;
  std::u16string wantedValue;
  if (!MultiByteToWide(kCodePageAnsi, keyPath, wantedKey) ||
      !MultiByteToWide(kCodePageAnsi, valueName, wantedValue)) {
    return false;
  }
  std::ifstream file(prefix + "/user.reg", std::ios::binary);
  if (!file) {
    return false;
  }
  bool inWantedKey = false;
  std::string line;
  std::u16string name;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    if (line.empty()) {
      continue;
    }
    if (line[0] == '[') {
      if (inWantedKey) {
        return false;
      }
      std::size_t pos = 1;
      inWantedKey = ReadEscaped(line, pos, ']', name) && SameRegistryName(name, wantedKey);
      continue;
    }
    if (!inWantedKey) {
      continue;
    }
    std::size_t pos = 0;
    if (line[0] == '@') {
      name.clear();
      pos = 1;
    } else if (line[0] == '"') {
      pos = 1;
      if (!ReadEscaped(line, pos, '"', name)) {
        continue;
      }
    } else {
      continue;
    }
    if (pos >= line.size() || line[pos] != '=' || !SameRegistryName(name, wantedValue)) {
      continue;
    }
    std::u16string data;
    if (!ReadStringData(line, pos + 1, data)) {
      return false;
    }
    // The stored text ends at its first terminator, as a string value read back does.
    const std::size_t terminator = data.find(u'\0');
    if (terminator != std::u16string::npos) {
      data.resize(terminator);
    }
    std::string text;
    WideToMultiByte(kCodePageAnsi, data, text);
    value = MapDrivePath(prefix, text);
    SetLastError(kErrorSuccess);
    return true;
  }
  return false;
}

}  // namespace platform
