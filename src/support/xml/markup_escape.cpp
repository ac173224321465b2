/*
 * Converts text between plain and markup form in the system code page. EscapeMarkup turns "<",
 * "&", ">" and, in attribute mode, both quotes into references, and UnescapeMarkup turns
 * references back into characters. Both step through the text by character with
 * LeadBytes::Current, so a double-byte character is copied whole and its trail byte is never read
 * as markup. Unescaping reads a lower-cased name, resolves it with ReferenceCodePoint and encodes
 * it with AppendCodePoint; when any step fails, the "&" stays as text.
 */
#include "support/xml/markup_escape.h"

#include <cstdint>

#include "platform/code_page.h"
#include "support/xml/lead_bytes.h"
#include "support/xml/named_references.h"

namespace support {

namespace {

constexpr std::size_t kMaxReferenceName = 9;

int HexDigitValue(char ch) {
  if (ch >= '0' && ch <= '9') {
    return ch - '0';
  }
  if (ch >= 'a' && ch <= 'f') {
    return ch - 'a' + 10;
  }
  return -1;
}

// Only the leading digits are read. Names are at most nine bytes, so "#x" plus seven hex digits
// peaks at 0xFFFFFFF and cannot overflow; values out of range fail later in AppendCodePoint.
uint32_t ReferenceCodePoint(std::string_view lowerName) {
  if (lowerName.size() >= 2 && lowerName[0] == '#' && lowerName[1] == 'x') {
    uint32_t value = 0;
    for (std::size_t i = 2; i < lowerName.size() && HexDigitValue(lowerName[i]) >= 0; ++i) {
      value = value * 16 + static_cast<uint32_t>(HexDigitValue(lowerName[i]));
    }
    return value;
  }
  if (!lowerName.empty() && lowerName[0] == '#') {
    uint32_t value = 0;
    for (std::size_t i = 1; i < lowerName.size() && lowerName[i] >= '0' && lowerName[i] <= '9';
         ++i) {
      value = value * 10 + static_cast<uint32_t>(lowerName[i] - '0');
    }
    return value;
  }
  return LookUpNamedReference(lowerName);
}

// The character in the system code page; false when the code page cannot represent it.
bool AppendCodePoint(uint32_t codePoint, std::string& out) {
  if (codePoint == 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
    return false;
  }
  if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
    return true;
  }
  std::u16string wide;
  // Above U+FFFF a surrogate pair is built: U+1F600 gives offset 0xF600, then 0xD83D and 0xDE00.
  if (codePoint > 0xFFFF) {
    const uint32_t offset = codePoint - 0x10000;
    wide += static_cast<char16_t>(0xD800 + (offset >> 10));
    wide += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
  } else {
    wide += static_cast<char16_t>(codePoint);
  }
  std::string bytes;
  bool usedDefault = false;
  // A default character in place of this one means the code page cannot hold it, so the reference
  // stays unresolved.
  if (!platform::WideToMultiByte(platform::kCodePageAnsi, wide, bytes, nullptr, &usedDefault) ||
      usedDefault || bytes.empty()) {
    return false;
  }
  out += bytes;
  return true;
}

}  // namespace

std::string EscapeMarkup(std::string_view text, bool attributeMode) {
  const LeadBytes& lead = LeadBytes::Current();
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t next = lead.Next(text, pos);
    if (next - pos > 1) {
      out.append(text.substr(pos, next - pos));
    } else {
      switch (text[pos]) {
        case '<':
          out += "&lt;";
          break;
        case '&':
          out += "&amp;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '\'':
          out += attributeMode ? "&apos;" : "'";
          break;
        case '"':
          out += attributeMode ? "&quot;" : "\"";
          break;
        default:
          out += text[pos];
      }
    }
    pos = next;
  }
  return out;
}

std::string UnescapeMarkup(std::string_view text) {
  if (LeadBytes::FindByte(text, 0, '&') == text.size()) {
    return std::string(text);
  }
  const LeadBytes& lead = LeadBytes::Current();
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] != '&') {
      const std::size_t next = lead.Next(text, pos);
      out.append(text.substr(pos, next - pos));
      pos = next;
      continue;
    }
    std::size_t end = pos + 1;
    std::string name;
    // The name may grow one byte past the limit so that the check below rejects it. A ";" or a
    // byte of 0x80 or above ends the name, and ASCII capitals are folded so that lookups match.
    while (end < text.size() && name.size() <= kMaxReferenceName && text[end] != ';' &&
           static_cast<unsigned char>(text[end]) < 0x80) {
      const char ch = text[end];
      name += (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
      ++end;
    }
    if (end < text.size() && text[end] == ';' && !name.empty() &&
        name.size() <= kMaxReferenceName && AppendCodePoint(ReferenceCodePoint(name), out)) {
      pos = end + 1;
      continue;
    }
    // Only the "&" is emitted here; the following rounds copy the name bytes after it as ordinary
    // text.
    out += '&';
    ++pos;
  }
  return out;
}

}  // namespace support
