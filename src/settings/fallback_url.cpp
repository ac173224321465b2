/*
 * Reads DLUrl.ini from the program folder and deciphers its hex text with the fixed Blowfish key
 * into g_strFallbackDownloadUrl. The built-in enciphered text is used when the file or key is
 * absent.
 */
#include "settings/fallback_url.h"

#include "platform/profile.h"
#include "settings/app_settings.h"
#include "settings/process_values.h"
#include "support/crypto/blowfish_cipher.h"
#include "support/crypto/hex_text.h"

namespace settings {

// EncryptText of kDefaultFallbackDownloadUrl under kFallbackUrlCipherKey.
const std::string_view kBuiltInFallbackUrlHex =
    "74B58040B682DBFDC689FCB5058351C75782D41EDCAD5D84626D8B6CF821E2431782EB494D"
    "71CC95";

void LoadFallbackDownloadUrl() {
  const support::BlowfishCipher cipher(kFallbackUrlCipherKey);
  const std::string iniPath = g_strAppDir + std::string(kFallbackUrlFileName);
  const std::string hex = platform::ReadProfileString(iniPath, kFallbackUrlSection, kFallbackUrlKey,
                                                      kBuiltInFallbackUrlHex, kSettingBufferSize);
  // The read text is cut at its first NUL, as from a C buffer, before it is deciphered.
  g_strFallbackDownloadUrl = support::DecryptText(cipher, hex.substr(0, hex.find('\0')));
}

}  // namespace settings
