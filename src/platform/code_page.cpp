/*
 * Keeps a process-wide code page that 0 resolves to, and steps through text one character at a
 * time under UTF-8 and the double-byte code pages. On that stepping it builds ASCII search and
 * case folding, and on the backend's MultiByteToWide and WideToMultiByte it builds
 * code-page-to-code-page conversion. A stored 0 defers to the backend's DefaultSystemCodePage at
 * every call. The search and folding functions resolve the code page once and then walk with
 * NextCharOffset, and they treat only one-byte characters as ASCII.
 */
#include <algorithm>
#include <atomic>
#include <iterator>

#include "platform/code_page.h"
#include "platform/code_page_backend.h"

// What every backend shares: the choice of the system code page, the character stepping of the
// double-byte code pages and the conversions built on the backend's two.
namespace platform {
namespace {

// kCodePageAnsi: the system's own code page, as the backend knows it.
std::atomic<uint32_t> g_systemCodePage{kCodePageAnsi};

// Windows' WideCharToMultiByte refuses the used-default output for these code pages.
constexpr uint32_t kCodePagesWithoutUsedDefault[] = {
    50220, 50221, 50222, 50225, 50227, 50229, 52936, 54936, 57002, 57003,
    57004, 57005, 57006, 57007, 57008, 57009, 57010, 57011, 65000, 65001};

bool IsAsciiUpper(unsigned char byte) { return byte >= 'A' && byte <= 'Z'; }

bool InRange(unsigned char byte, unsigned char low, unsigned char high) {
  return byte >= low && byte <= high;
}

}  // namespace

uint32_t GetSystemCodePage() {
  // Relaxed loads and stores keep the value itself whole across threads but order nothing else
  // around it.
  const uint32_t chosen = g_systemCodePage.load(std::memory_order_relaxed);
  // The backend default is asked each time rather than stored, so SetSystemCodePage(0) gives it
  // back.
  return chosen != kCodePageAnsi ? chosen : DefaultSystemCodePage();
}

void SetSystemCodePage(uint32_t codePage) {
  g_systemCodePage.store(codePage, std::memory_order_relaxed);
}

uint32_t ResolveCodePage(uint32_t codePage) {
  return codePage == kCodePageAnsi ? GetSystemCodePage() : codePage;
}

bool ReportsUsedDefault(uint32_t codePage) {
  // With the POSIX default, 0 resolves to 65001, which is in the list, so the result is false.
  const uint32_t resolved = ResolveCodePage(codePage);
  return std::find(std::begin(kCodePagesWithoutUsedDefault), std::end(kCodePagesWithoutUsedDefault),
                   resolved) == std::end(kCodePagesWithoutUsedDefault);
}

bool ConvertCodePage(uint32_t fromCodePage, uint32_t toCodePage, std::string_view bytes,
                     std::string& out, bool* lost) {
  // Cleared first so out holds nothing from an earlier call, even when the target turns out
  // unsupported.
  out.clear();
  if (lost) {
    *lost = false;
  }
  // The target is checked before any decoding, so an unsupported target fails without converting
  // the source.
  if (!IsCodePageSupported(toCodePage)) {
    return false;
  }
  std::u16string wide;
  bool invalidInput = false;
  // Undecodable source bytes do not stop decoding; they become replacement characters and only set
  // invalidInput.
  if (!MultiByteToWide(fromCodePage, bytes, wide, &invalidInput)) {
    return false;
  }
  bool usedDefault = false;
  if (!WideToMultiByte(toCodePage, wide, out, nullptr, &usedDefault)) {
    return false;
  }
  // Loss means either kind of replacement: source bytes that could not be decoded or characters
  // the target lacks.
  if (lost) {
    *lost = invalidInput || usedDefault;
  }
  return true;
}

bool IsLeadByte(uint32_t codePage, unsigned char byte) {
  // The ranges follow the resolved page, and any page not listed has no lead bytes; e.g. 0x81
  // leads under 932 and 936 but not under 1252.
  switch (ResolveCodePage(codePage)) {
    case kCodePageShiftJis:
      return InRange(byte, 0x81, 0x9F) || InRange(byte, 0xE0, 0xFC);
    case kCodePageGbk:
    case kCodePageKorean:
    case kCodePageBig5:
    case 54936:
      return InRange(byte, 0x81, 0xFE);
    case 1361:
      return InRange(byte, 0x84, 0xD3) || InRange(byte, 0xD8, 0xDE) || InRange(byte, 0xE0, 0xF9);
    default:
      return false;
  }
}

std::size_t NextCharOffset(std::string_view text, std::size_t offset, uint32_t codePage) {
  // An offset at or past the end maps to the end, so callers' loops never step beyond text.size().
  if (offset >= text.size()) {
    return text.size();
  }
  const uint32_t resolved = ResolveCodePage(codePage);
  const auto byteAt = [&text](std::size_t index) {
    return static_cast<unsigned char>(text[index]);
  };
  const unsigned char first = byteAt(offset);

  // The length comes from the first byte alone, and any other first byte, a stray continuation
  // byte included, counts as one.
  if (resolved == kCodePageUtf8) {
    std::size_t length = 1;
    if (InRange(first, 0xC2, 0xDF)) {
      length = 2;
    } else if (InRange(first, 0xE0, 0xEF)) {
      length = 3;
    } else if (InRange(first, 0xF0, 0xF4)) {
      length = 4;
    }
    // Only continuation bytes belong to the character, so a broken sequence never swallows an
    // ASCII byte.
    std::size_t next = offset + 1;
    // E.g. E3 81 41: the length is 3, but 0x41 is no continuation byte, so the result is offset +
    // 2.
    while (next < text.size() && next < offset + length && InRange(byteAt(next), 0x80, 0xBF)) {
      ++next;
    }
    return next;
  }

  // A lead byte at the end of the text or before a zero byte stands alone, so a truncated pair
  // never reaches past the text.
  if (!IsLeadByte(resolved, first) || offset + 1 >= text.size() || byteAt(offset + 1) == 0) {
    return offset + 1;
  }
  // GB18030 four-byte characters: lead, digit, lead, digit.
  if (resolved == 54936 && InRange(byteAt(offset + 1), 0x30, 0x39)) {
    // When the third byte is no lead byte or the text ends first, only the lead byte is consumed
    // and the digit after it becomes its own character.
    if (offset + 3 < text.size() && InRange(byteAt(offset + 2), 0x81, 0xFE) &&
        InRange(byteAt(offset + 3), 0x30, 0x39)) {
      return offset + 4;
    }
    return offset + 1;
  }
  // Every other lead byte takes exactly one trail byte, whatever its value.
  return offset + 2;
}

std::size_t FindChar(std::string_view text, char ch, uint32_t codePage) {
  const uint32_t resolved = ResolveCodePage(codePage);
  for (std::size_t offset = 0; offset < text.size();) {
    const std::size_t next = NextCharOffset(text, offset, resolved);
    // Only one-byte characters can match; under 932 the bytes 81 5C are stepped over as one
    // character, so searching for '\\' there gives npos.
    if (next == offset + 1 && text[offset] == ch) {
      return offset;
    }
    offset = next;
  }
  return std::string_view::npos;
}

std::size_t FindLastChar(std::string_view text, char ch, uint32_t codePage) {
  const uint32_t resolved = ResolveCodePage(codePage);
  std::size_t last = std::string_view::npos;
  // Walks forward from the start, since trail bytes can only be told apart from there; the last
  // one-byte match wins.
  for (std::size_t offset = 0; offset < text.size();) {
    const std::size_t next = NextCharOffset(text, offset, resolved);
    if (next == offset + 1 && text[offset] == ch) {
      last = offset;
    }
    offset = next;
  }
  return last;
}

std::string ToLowerCodePage(std::string_view text, uint32_t codePage) {
  const uint32_t resolved = ResolveCodePage(codePage);
  // Works on a copy; a trail byte in A-Z, such as 0x41 after lead 0x81 under 936, stays as it is.
  std::string lower(text);
  for (std::size_t offset = 0; offset < lower.size();) {
    const std::size_t next = NextCharOffset(lower, offset, resolved);
    if (next == offset + 1 && IsAsciiUpper(static_cast<unsigned char>(lower[offset]))) {
      lower[offset] = static_cast<char>(lower[offset] - 'A' + 'a');
    }
    offset = next;
  }
  return lower;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b, uint32_t codePage) {
  // Folding changes bytes in place and never the length, so the size check is only a cheap early
  // exit.
  return a.size() == b.size() && ToLowerCodePage(a, codePage) == ToLowerCodePage(b, codePage);
}

}  // namespace platform
