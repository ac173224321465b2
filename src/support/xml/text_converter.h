#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace support {

// Whether bytes look like UTF-8, walking up to their end or the first 0 byte: every byte of
// 0x80 or above must start a sequence that decodes. sequences counts the multibyte sequences
// seen; ranIntoEnd tells whether a failing sequence was cut off by the end of the bytes.
bool LooksLikeUtf8(std::string_view bytes, std::size_t* sequences = nullptr,
                   bool* ranIntoEnd = nullptr);

// Converts a text between two encodings named as charset names (see CodePageFromName); the
// empty name is the system code page. Units are bytes for a code page, 16-bit units for UTF-16
// and 32-bit units for the UTF-32 marker, in the machine's byte order.
class TextConverter {
 public:
  TextConverter(std::string_view sourceEncoding, const void* source, std::size_t sourceUnits);

  // Converts into target (when given) and returns the units produced; a given target encoding
  // replaces the stored one.
  std::size_t Convert(std::string* target,
                      std::optional<std::string_view> targetEncoding = std::nullopt);

  // Whether the last conversion replaced characters the target could not represent.
  bool CharactersLost() const { return m_bLost; }

 private:
  std::string m_strToEncoding;
  std::string m_strFromEncoding;
  const void* m_pFrom;
  std::size_t m_nFromLen;
  bool m_bLost = false;
};

}  // namespace support
