/*
 * Converts a buffer of text from one named encoding to another and records whether any characters
 * were lost. Both names are mapped to code pages, and an unknown name stands for the system code
 * page. Convert then takes one path by the pair: UTF-32 in either direction is handled here with
 * the UTF-8 and UTF-16 helpers, while UTF-16 and multibyte code pages go through the platform
 * layer. Each path leaves raw bytes and counts units of the target encoding. LooksLikeUtf8 uses
 * the same decoder to check whether bytes read as UTF-8.
 */
#include "support/xml/text_converter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "platform/code_page.h"
#include "support/xml/encoding_names.h"

namespace support {

namespace {

constexpr int32_t kUtf16 = 1200;
constexpr int32_t kUtf8 = 65001;

// Decodes one sequence at offset; 0 when it is invalid, else the bytes it takes.
std::size_t DecodeUtf8(std::string_view bytes, std::size_t offset, uint32_t& codePoint,
                       bool& ranIntoEnd) {
  // For bytes 0xC3 0xA9 there is one continuation, giving (0x03 << 6) | 0x29 = 0xE9 with two bytes
  // taken. ranIntoEnd is set only when the bytes end before the sequence does, so callers can tell
  // a cut-off tail from a bad byte.
  const auto lead = static_cast<unsigned char>(bytes[offset]);
  ranIntoEnd = false;
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  std::size_t continuations = 0;
  if ((lead & 0x20) == 0) {
    continuations = 1;
    codePoint = lead & 0x1F;
  } else if ((lead & 0x10) == 0) {
    continuations = 2;
    codePoint = lead & 0x0F;
  } else if ((lead & 0x08) == 0) {
    continuations = 3;
    codePoint = lead & 0x07;
  } else {
    return 0;
  }
  for (std::size_t i = 1; i <= continuations; ++i) {
    if (offset + i >= bytes.size()) {
      ranIntoEnd = true;
      return 0;
    }
    const auto next = static_cast<unsigned char>(bytes[offset + i]);
    if ((next & 0x80) == 0) {
      return 0;
    }
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  return continuations + 1;
}

// U+00E9 becomes 0xC3 0xA9, and a value above 0x10FFFF becomes "?".
void AppendUtf8(uint32_t codePoint, std::string& out) {
  if (codePoint > 0x10FFFF) {
    out += '?';
  } else if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint <= 0xFFFF) {
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

void AppendUtf16(uint32_t codePoint, std::u16string& out) {
  if (codePoint > 0x10FFFF) {
    out += u'?';
  } else if (codePoint > 0xFFFF) {
    const uint32_t offset = codePoint - 0x10000;
    out += static_cast<char16_t>(0xD800 + (offset >> 10));
    out += static_cast<char16_t>(0xDC00 + (offset & 0x3FF));
  } else {
    out += static_cast<char16_t>(codePoint);
  }
}

// The units are copied into the string's own storage, so the source needs no alignment for Unit.
// With zero units the memcpy is skipped and source is never read.
template <typename Unit>
std::basic_string<Unit> UnitsFrom(const void* source, std::size_t units) {
  std::basic_string<Unit> out(units, Unit{});
  if (units != 0) {
    std::memcpy(out.data(), source, units * sizeof(Unit));
  }
  return out;
}

template <typename Unit>
std::string BytesOf(const std::basic_string<Unit>& units) {
  return std::string(reinterpret_cast<const char*>(units.data()), units.size() * sizeof(Unit));
}

// The code pages whose conversion cannot report lost characters.
bool ReportsNoLoss(uint32_t codePage) {
  switch (codePage) {
    case 50220:
    case 50221:
    case 50222:
    case 50225:
    case 50227:
    case 50229:
    case 52936:
    case 54936:
    case 65000:
    case 65001:
      return true;
    default:
      return codePage >= 57002 && codePage <= 57011;
  }
}

}  // namespace

// The walk stops at the first NUL byte. Each non-ASCII sequence is counted when it starts,
// including one that fails. For "a\xC3" the count is 1, the result is false, and ranIntoEnd is
// true because the text ends inside the sequence; an invalid byte gives false with ranIntoEnd
// false.
bool LooksLikeUtf8(std::string_view bytes, std::size_t* sequences, bool* ranIntoEnd) {
  const std::size_t end = std::min(bytes.size(), bytes.find('\0'));
  const std::string_view walked = bytes.substr(0, end);
  std::size_t count = 0;
  bool cutOff = false;
  bool valid = true;
  std::size_t pos = 0;
  while (pos < walked.size()) {
    if (static_cast<unsigned char>(walked[pos]) < 0x80) {
      ++pos;
      continue;
    }
    ++count;
    uint32_t codePoint = 0;
    const std::size_t taken = DecodeUtf8(walked, pos, codePoint, cutOff);
    if (taken == 0) {
      valid = false;
      break;
    }
    pos += taken;
  }
  if (sequences != nullptr) {
    *sequences = count;
  }
  if (ranIntoEnd != nullptr) {
    *ranIntoEnd = cutOff;
  }
  return valid;
}

// Only a pointer to the source is kept, so the buffer must stay valid while Convert runs.
// sourceUnits counts units of the source encoding, such as 32-bit units for UTF-32.
TextConverter::TextConverter(std::string_view sourceEncoding, const void* source,
                             std::size_t sourceUnits)
    : m_strFromEncoding(sourceEncoding), m_pFrom(source), m_nFromLen(sourceUnits) {}

std::size_t TextConverter::Convert(std::string* target,
                                   std::optional<std::string_view> targetEncoding) {
  // Without a target name, the name set by an earlier call is used.
  if (targetEncoding.has_value()) {
    m_strToEncoding.assign(*targetEncoding);
  }
  int32_t from = CodePageFromName(m_strFromEncoding);
  int32_t to = CodePageFromName(m_strToEncoding);
  // Unknown names fall back to 0, the system code page, as the empty name does.
  from = from == kUnknownCodePage ? 0 : from;
  to = to == kUnknownCodePage ? 0 : to;
  // The flag is reset on each call, so it reports only the latest conversion.
  m_bLost = false;

  std::string out;
  std::size_t units = 0;
  if (from == kCodePageUtf32Marker) {
    const std::u32string source = UnitsFrom<char32_t>(m_pFrom, m_nFromLen);
    if (to == kUtf8) {
      for (const char32_t codePoint : source) {
        AppendUtf8(codePoint, out);
      }
      units = out.size();
    } else if (to == kUtf16) {
      std::u16string wide;
      for (const char32_t codePoint : source) {
        AppendUtf16(codePoint, wide);
      }
      units = wide.size();
      out = BytesOf(wide);
    }
  } else if (to == kCodePageUtf32Marker) {
    std::u32string wide;
    if (from == kUtf16) {
      const std::u16string source = UnitsFrom<char16_t>(m_pFrom, m_nFromLen);
      for (std::size_t i = 0; i < source.size(); ++i) {
        const char16_t unit = source[i];
        // A high surrogate followed by a low one is joined: 0xD83D 0xDE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = U+1F600. A surrogate without its partner becomes "?".
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < source.size() && source[i + 1] >= 0xDC00 &&
            source[i + 1] <= 0xDFFF) {
          wide +=
              static_cast<char32_t>(0x10000 + ((unit - 0xD800) << 10) + (source[i + 1] - 0xDC00));
          ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
          wide += U'?';
        } else {
          wide += unit;
        }
      }
    } else if (from == kUtf8) {
      const std::string_view source(static_cast<const char*>(m_pFrom), m_nFromLen);
      std::size_t pos = 0;
      while (pos < source.size()) {
        uint32_t codePoint = 0;
        bool ranIntoEnd = false;
        const std::size_t taken = DecodeUtf8(source, pos, codePoint, ranIntoEnd);
        if (taken == 0) {
          wide += U'?';
          // An invalid byte becomes "?" and decoding resumes at the next byte. A sequence cut off
          // by the end stops the loop, giving a single "?" for the whole tail.
          pos = ranIntoEnd ? source.size() : pos + 1;
        } else {
          wide += static_cast<char32_t>(codePoint);
          pos += taken;
        }
      }
    }
    units = wide.size();
    out = BytesOf(wide);
  } else if (from == kUtf16 && to != kUtf16) {
    const std::u16string source = UnitsFrom<char16_t>(m_pFrom, m_nFromLen);
    bool usedDefault = false;
    if (platform::WideToMultiByte(static_cast<uint32_t>(to), source, out, nullptr, &usedDefault)) {
      // The default-character flag counts as a loss only for code pages outside ReportsNoLoss,
      // checked against the code page the platform resolves.
      m_bLost = usedDefault && !ReportsNoLoss(platform::ResolveCodePage(to));
      units = out.size();
    } else {
      // A failed conversion gives an empty target and 0.
      out.clear();
    }
  } else if (to == kUtf16 && from != kUtf16) {
    const std::string_view source(static_cast<const char*>(m_pFrom), m_nFromLen);
    std::u16string wide;
    if (platform::MultiByteToWide(static_cast<uint32_t>(from), source, wide)) {
      units = wide.size();
      out = BytesOf(wide);
    }
  } else if (from != kUtf16) {
    const std::string_view source(static_cast<const char*>(m_pFrom), m_nFromLen);
    bool lost = false;
    if (platform::ConvertCodePage(static_cast<uint32_t>(from), static_cast<uint32_t>(to), source,
                                  out, &lost)) {
      m_bLost = lost && !ReportsNoLoss(platform::ResolveCodePage(to));
      units = out.size();
    } else {
      out.clear();
    }
  }
  // With a null target, the call only reports the unit count.
  if (target != nullptr) {
    *target = std::move(out);
  }
  // The count is in bytes for UTF-8 and multibyte code pages, in 16-bit units for UTF-16 and in
  // 32-bit units for UTF-32.
  return units;
}

}  // namespace support
