/*
 * Implements the conversion backend on Windows with MultiByteToWideChar and WideCharToMultiByte.
 * The two UTF-16 code pages, which the system does not treat as multi-byte pages, are handled here
 * as byte swaps. Every conversion resolves 0 to the system code page and checks support. It then
 * sizes the output with a first system call and fills it with a second. The wide side passes
 * through std::wstring, whose wchar_t is 16 bits on Windows, to and from the shared u16string.
 */
#include <windows.h>

#include <string>

#include "platform/code_page.h"
#include "platform/code_page_backend.h"

namespace platform {
namespace {

bool IsUnicodeCodePage(uint32_t codePage) {
  return codePage == kCodePageUtf8 || codePage == 65000 || codePage == kCodePageUtf16Le ||
         codePage == kCodePageUtf16Be;
}

// UTF-16 itself is no multi-byte code page to the system; its conversions are byte swaps.
bool Utf16ToWide(uint32_t codePage, std::string_view bytes, std::u16string& out,
                 bool* invalidInput) {
  const bool bigEndian = codePage == kCodePageUtf16Be;
  // Each pair of bytes becomes one unit, and an odd final byte is not decoded but stands as one
  // U+FFFD; e.g. 3 bytes give two units, the second U+FFFD.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    out += static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
  }
  if (bytes.size() % 2 != 0) {
    out += u'\uFFFD';
    if (invalidInput) {
      *invalidInput = true;
    }
  }
  return true;
}

void WideToUtf16(uint32_t codePage, std::u16string_view text, std::string& out) {
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    // High byte first only for 1201; e.g. U+00E9 becomes E9 00 under 1200 and 00 E9 under 1201.
    out += codePage == kCodePageUtf16Be ? high : low;
    out += codePage == kCodePageUtf16Be ? low : high;
  }
}

int ToWide(UINT codePage, DWORD flags, std::string_view bytes, wchar_t* out, int capacity) {
  return MultiByteToWideChar(codePage, flags, bytes.data(), static_cast<int>(bytes.size()), out,
                             capacity);
}

}  // namespace

uint32_t DefaultSystemCodePage() { return GetACP(); }

bool IsCodePageSupported(uint32_t codePage) {
  const uint32_t resolved = ResolveCodePage(codePage);
  // The UTF-16 pages are accepted here because the system's check only covers multi-byte pages.
  return resolved == kCodePageUtf16Le || resolved == kCodePageUtf16Be ||
         IsValidCodePage(resolved) != 0;
}

bool MultiByteToWide(uint32_t codePage, std::string_view bytes, std::u16string& out,
                     bool* invalidInput) {
  out.clear();
  if (invalidInput) {
    *invalidInput = false;
  }
  const uint32_t resolved = ResolveCodePage(codePage);
  if (resolved == kCodePageUtf16Le || resolved == kCodePageUtf16Be) {
    return Utf16ToWide(resolved, bytes, out, invalidInput);
  }
  if (!IsCodePageSupported(resolved)) {
    return false;
  }
  // Empty input returns before the sizing calls, whose zero result would otherwise read as
  // failure.
  if (bytes.empty()) {
    return true;
  }
  // The strict pass tells whether any byte was invalid; the lenient one converts regardless.
  const bool strictOk = ToWide(resolved, MB_ERR_INVALID_CHARS, bytes, nullptr, 0) > 0;
  if (invalidInput) {
    *invalidInput = !strictOk;
  }
  // The lenient sizing call gives the length in wide characters; zero or less means the system
  // failed, not that bytes were bad.
  const int length = ToWide(resolved, 0, bytes, nullptr, 0);
  if (length <= 0) {
    return false;
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  // The fill call's result is not checked; its buffer is exactly the size the sizing call gave.
  ToWide(resolved, 0, bytes, wide.data(), length);
  out.assign(wide.begin(), wide.end());
  return true;
}

bool WideToMultiByte(uint32_t codePage, std::u16string_view text, std::string& out,
                     const char* defaultChar, bool* usedDefault) {
  out.clear();
  if (usedDefault) {
    *usedDefault = false;
  }
  const uint32_t resolved = ResolveCodePage(codePage);
  if (resolved == kCodePageUtf16Le || resolved == kCodePageUtf16Be) {
    WideToUtf16(resolved, text, out);
    return true;
  }
  if (!IsCodePageSupported(resolved)) {
    return false;
  }
  if (text.empty()) {
    return true;
  }
  const std::wstring wide(text.begin(), text.end());
  // The default character and WC_NO_BEST_FIT_CHARS are passed only for pages that accept them and
  // are not Unicode; for the rest, the fallback and flag pointer are null and usedDefault stays
  // false.
  const bool reportsDefault = ReportsUsedDefault(resolved) && !IsUnicodeCodePage(resolved);
  const char* fallback = reportsDefault ? (defaultChar ? defaultChar : "?") : nullptr;
  BOOL defaulted = FALSE;
  BOOL* defaultedOut = reportsDefault ? &defaulted : nullptr;
  // A character the code page lacks becomes the default character, never a look-alike.
  const DWORD flags = reportsDefault ? WC_NO_BEST_FIT_CHARS : 0;
  const int length =
      WideCharToMultiByte(resolved, flags, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                          fallback, defaultedOut);
  if (length <= 0) {
    return false;
  }
  // Sized by the first call and filled by the second with the same flags and fallback, so the
  // second call sets the final value of defaulted.
  out.resize(static_cast<std::size_t>(length));
  WideCharToMultiByte(resolved, flags, wide.data(), static_cast<int>(wide.size()), out.data(),
                      length, fallback, defaultedOut);
  if (usedDefault) {
    *usedDefault = defaulted != FALSE;
  }
  return true;
}

}  // namespace platform
