#pragma once

#include <string_view>

// DLUrl.ini holds the engine's fallback download base, Blowfish-enciphered as hex text.
namespace settings {

inline constexpr std::string_view kFallbackUrlFileName = "DLUrl.ini";
inline constexpr std::string_view kFallbackUrlSection = "UrlInfo";
inline constexpr std::string_view kFallbackUrlKey = "XinLangUrl";
inline constexpr std::string_view kFallbackUrlCipherKey = "k7vqe05m";

// The reference server's fallback pack folder, and its enciphered form used when DLUrl.ini or its
// key is missing.
inline constexpr std::string_view kDefaultFallbackDownloadUrl =
    "http://127.0.0.1:8510/fallback-packs/";
extern const std::string_view kBuiltInFallbackUrlHex;

// Sets g_strFallbackDownloadUrl from g_strAppDir + "DLUrl.ini", or from the built-in default.
// Nothing checks that the deciphered text is a usable address.
void LoadFallbackDownloadUrl();

}  // namespace settings
