#include <iconv.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <utility>

#include "platform/code_page.h"
#include "platform/code_page_backend.h"

namespace platform {
namespace {

struct CodePageName {
  uint32_t codePage;
  const char* iconvName;
};

// Windows code page numbers and the glibc converter that stands in for each; sorted by number.
constexpr CodePageName kCodePageNames[] = {
    {37, "IBM037"},
    {437, "CP437"},
    {500, "IBM500"},
    {737, "CP737"},
    {775, "CP775"},
    {850, "CP850"},
    {852, "CP852"},
    {855, "CP855"},
    {857, "CP857"},
    {858, "CP858"},
    {860, "CP860"},
    {861, "CP861"},
    {862, "CP862"},
    {863, "CP863"},
    {864, "CP864"},
    {865, "CP865"},
    {866, "CP866"},
    {869, "CP869"},
    {870, "IBM870"},
    {874, "CP874"},
    {875, "IBM875"},
    {932, "CP932"},
    {936, "CP936"},
    {949, "CP949"},
    {950, "CP950"},
    {1026, "IBM1026"},
    {1047, "IBM1047"},
    {1140, "IBM1140"},
    {1141, "IBM1141"},
    {1142, "IBM1142"},
    {1143, "IBM1143"},
    {1144, "IBM1144"},
    {1145, "IBM1145"},
    {1146, "IBM1146"},
    {1147, "IBM1147"},
    {1148, "IBM1148"},
    {1149, "IBM1149"},
    {1200, "UTF-16LE"},
    {1201, "UTF-16BE"},
    {1250, "CP1250"},
    {1251, "CP1251"},
    {1252, "CP1252"},
    {1253, "CP1253"},
    {1254, "CP1254"},
    {1255, "CP1255"},
    {1256, "CP1256"},
    {1257, "CP1257"},
    {1258, "CP1258"},
    {1361, "JOHAB"},
    {10000, "MACINTOSH"},
    {10007, "MAC-CYRILLIC"},
    {10017, "MACUKRAINIAN"},
    {10029, "MAC-CENTRALEUROPE"},
    {10079, "MAC-IS"},
    {12000, "UTF-32LE"},
    {12001, "UTF-32BE"},
    {20127, "ASCII"},
    {20273, "IBM273"},
    {20277, "IBM277"},
    {20278, "IBM278"},
    {20280, "IBM280"},
    {20284, "IBM284"},
    {20285, "IBM285"},
    {20290, "IBM290"},
    {20297, "IBM297"},
    {20420, "IBM420"},
    {20423, "IBM423"},
    {20424, "IBM424"},
    {20866, "KOI8-R"},
    {20871, "IBM871"},
    {20880, "IBM880"},
    {20905, "IBM905"},
    {20932, "EUC-JP"},
    {20936, "EUC-CN"},
    {21866, "KOI8-U"},
    {28591, "ISO-8859-1"},
    {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},
    {28594, "ISO-8859-4"},
    {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},
    {28597, "ISO-8859-7"},
    {28598, "ISO-8859-8"},
    {28599, "ISO-8859-9"},
    {28603, "ISO-8859-13"},
    {28605, "ISO-8859-15"},
    {38598, "ISO-8859-8"},
    {50220, "ISO-2022-JP"},
    {50221, "ISO-2022-JP"},
    {50222, "ISO-2022-JP"},
    {50225, "ISO-2022-KR"},
    {50227, "ISO-2022-CN"},
    {51932, "EUC-JP"},
    {51936, "EUC-CN"},
    {51949, "EUC-KR"},
    {54936, "GB18030"},
    {65000, "UTF-7"},
    {65001, "UTF-8"},
};

const char* IconvName(uint32_t codePage) {
  const auto* found =
      std::lower_bound(std::begin(kCodePageNames), std::end(kCodePageNames), codePage,
                       [](const CodePageName& entry, uint32_t cp) { return entry.codePage < cp; });
  if (found == std::end(kCodePageNames) || found->codePage != codePage) {
    return nullptr;
  }
  return found->iconvName;
}

// The wide side of every conversion is char16_t in the machine's own byte order.
constexpr const char* kWideName =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr std::size_t kIconvFailed = static_cast<std::size_t>(-1);

// A converter of the given direction, or nullptr when glibc has none.
iconv_t OpenConverter(const char* to, const char* from) {
  iconv_t converter = iconv_open(to, from);
  return reinterpret_cast<std::intptr_t>(converter) == -1 ? nullptr : converter;
}

enum class Direction { kToWide, kFromWide };

// Opening a converter loads a module and builds tables, and one converter must not be used by
// two threads at once: every thread keeps the converters it has opened.
class ConverterCache {
 public:
  ConverterCache() = default;
  ConverterCache(const ConverterCache&) = delete;
  ConverterCache& operator=(const ConverterCache&) = delete;
  ~ConverterCache() {
    for (auto& entry : converters_) {
      if (entry.second != nullptr) {
        iconv_close(entry.second);
      }
    }
  }

  // A converter in its initial shift state, or nullptr when the code page has none.
  iconv_t Get(uint32_t codePage, Direction direction) {
    auto [it, inserted] = converters_.try_emplace({codePage, direction}, nullptr);
    if (inserted) {
      if (const char* name = IconvName(codePage)) {
        it->second = direction == Direction::kToWide ? OpenConverter(kWideName, name)
                                                     : OpenConverter(name, kWideName);
      }
    }
    if (it->second != nullptr) {
      iconv(it->second, nullptr, nullptr, nullptr, nullptr);
    }
    return it->second;
  }

 private:
  std::map<std::pair<uint32_t, Direction>, iconv_t> converters_;
};

iconv_t GetConverter(uint32_t codePage, Direction direction) {
  thread_local ConverterCache cache;
  return cache.Get(codePage, direction);
}

bool IsUnicodeCodePage(uint32_t codePage) {
  switch (codePage) {
    case kCodePageUtf8:
    case kCodePageUtf16Le:
    case kCodePageUtf16Be:
    case 12000:
    case 12001:
      return true;
    default:
      return false;
  }
}

// U+FFFD in each Unicode code page, for characters that cannot be carried over.
std::string_view UnicodeReplacement(uint32_t codePage) {
  switch (codePage) {
    case kCodePageUtf8:
      return "\xEF\xBF\xBD";
    case kCodePageUtf16Le:
      return {"\xFD\xFF", 2};
    case kCodePageUtf16Be:
      return {"\xFF\xFD", 2};
    case 12000:
      return {"\xFD\xFF\0\0", 4};
    default:
      return {"\0\0\xFF\xFD", 4};
  }
}

// How many bytes of an undecodable sequence to drop so that decoding can go on with the next
// character instead of giving up on the rest of the text.
std::size_t InvalidSequenceLength(uint32_t codePage, std::string_view rest) {
  std::size_t length = 1;
  switch (codePage) {
    case kCodePageUtf16Le:
    case kCodePageUtf16Be:
      length = 2;
      break;
    case 12000:
    case 12001:
      length = 4;
      break;
    default:
      // A lead byte with a plausible trail byte is one unmapped character; a lead byte before an
      // ASCII control, digit or punctuation byte stands alone so that byte is kept.
      if (rest.size() >= 2 && IsLeadByte(codePage, static_cast<unsigned char>(rest[0])) &&
          static_cast<unsigned char>(rest[1]) >= 0x40) {
        length = 2;
      }
      break;
  }
  return std::min(length, rest.size());
}

// UTF-16 units of an unconvertible character: a surrogate pair counts as one.
std::size_t InvalidWideLength(std::string_view rest) {
  if (rest.size() >= 4) {
    char16_t first = 0;
    char16_t second = 0;
    std::memcpy(&first, rest.data(), 2);
    std::memcpy(&second, rest.data() + 2, 2);
    if (first >= 0xD800 && first <= 0xDBFF && second >= 0xDC00 && second <= 0xDFFF) {
      return 4;
    }
  }
  return std::min<std::size_t>(2, rest.size());
}

// Runs a converter over all of input. A sequence it cannot convert is replaced by replacement
// and skipped (skipLength says how far), and the conversion goes on. False only when the
// converter fails for another reason.
template <typename SkipLength>
bool RunConverter(iconv_t converter, std::string_view input, Direction direction,
                  std::string_view replacement, SkipLength skipLength, std::string& output,
                  bool& replaced) {
  replaced = false;
  output.assign(input.size() * 2 + 16, '\0');
  std::size_t used = 0;
  char* in = const_cast<char*>(input.data());
  std::size_t inLeft = input.size();
  // With in == nullptr, writes the sequence that returns the output to its initial shift state.
  auto convert = [&](char** source, std::size_t* sourceLeft) {
    for (;;) {
      char* out = output.data() + used;
      std::size_t outLeft = output.size() - used;
      const std::size_t result = iconv(converter, source, sourceLeft, &out, &outLeft);
      const int error = errno;
      used = output.size() - outLeft;
      if (result != kIconvFailed) {
        return 0;
      }
      if (error != E2BIG) {
        return error;
      }
      output.resize(output.size() * 2);
    }
  };
  while (inLeft > 0) {
    const int error = convert(&in, &inLeft);
    if (error == 0) {
      break;
    }
    if (error != EILSEQ && error != EINVAL) {
      return false;
    }
    replaced = true;
    const std::size_t skip = error == EINVAL ? inLeft : skipLength(std::string_view(in, inLeft));
    // A stateful target (ISO-2022) must be back in its initial state before plain replacement
    // bytes go in. Resetting a decoder would lose the shift state of the input, so only the
    // encoding side does it.
    if (direction == Direction::kFromWide && convert(nullptr, nullptr) != 0) {
      return false;
    }
    if (output.size() - used < replacement.size()) {
      output.resize(used + replacement.size() + 16);
    }
    std::memcpy(output.data() + used, replacement.data(), replacement.size());
    used += replacement.size();
    in += skip;
    inLeft -= skip;
  }
  if (convert(nullptr, nullptr) != 0) {
    return false;
  }
  output.resize(used);
  return true;
}

}  // namespace

bool IsCodePageSupported(uint32_t codePage) {
  const uint32_t resolved = ResolveCodePage(codePage);
  return GetConverter(resolved, Direction::kToWide) != nullptr &&
         GetConverter(resolved, Direction::kFromWide) != nullptr;
}

bool MultiByteToWide(uint32_t codePage, std::string_view bytes, std::u16string& out,
                     bool* invalidInput) {
  out.clear();
  if (invalidInput) {
    *invalidInput = false;
  }
  const uint32_t resolved = ResolveCodePage(codePage);
  iconv_t converter = GetConverter(resolved, Direction::kToWide);
  if (converter == nullptr) {
    return false;
  }

  const char16_t replacementChar = IsUnicodeCodePage(resolved) ? u'\uFFFD' : u'?';
  const std::string_view replacement(reinterpret_cast<const char*>(&replacementChar),
                                     sizeof replacementChar);
  std::string wideBytes;
  bool replaced = false;
  const bool converted = RunConverter(
      converter, bytes, Direction::kToWide, replacement,
      [resolved](std::string_view rest) { return InvalidSequenceLength(resolved, rest); },
      wideBytes, replaced);
  if (!converted) {
    return false;
  }
  out.resize(wideBytes.size() / sizeof(char16_t));
  std::memcpy(out.data(), wideBytes.data(), out.size() * sizeof(char16_t));
  if (invalidInput) {
    *invalidInput = replaced;
  }
  return true;
}

bool WideToMultiByte(uint32_t codePage, std::u16string_view text, std::string& out,
                     const char* defaultChar, bool* usedDefault) {
  out.clear();
  if (usedDefault) {
    *usedDefault = false;
  }
  const uint32_t resolved = ResolveCodePage(codePage);
  iconv_t converter = GetConverter(resolved, Direction::kFromWide);
  if (converter == nullptr) {
    return false;
  }

  std::string_view replacement = defaultChar ? std::string_view(defaultChar) : "?";
  if (IsUnicodeCodePage(resolved)) {
    replacement = UnicodeReplacement(resolved);
  }
  const std::string_view wideBytes(reinterpret_cast<const char*>(text.data()),
                                   text.size() * sizeof(char16_t));
  bool replaced = false;
  if (!RunConverter(converter, wideBytes, Direction::kFromWide, replacement, InvalidWideLength, out,
                    replaced)) {
    out.clear();
    return false;
  }
  if (usedDefault) {
    *usedDefault = replaced;
  }
  return true;
}

uint32_t DefaultSystemCodePage() { return kCodePageUtf8; }

}  // namespace platform
