#pragma once

#include <atomic>
#include <string>

#include "platform/window_messages.h"

// The values that start-up and the windows set once and the engine and the windows read, all texts
// in the system code page. One set per process.
namespace settings {

// Full path of the game's launcher; empty until the main window loads it.
extern std::string g_strGamePath;
// Pack download base from the start-up version check.
extern std::string g_strDownloadBaseUrl;
// Deciphered fallback download base of DLUrl.ini (or its built-in default).
extern std::string g_strFallbackDownloadUrl;
// Started by a hosting program, which keeps the game location in its own Config.ini.
extern bool g_bHostedLaunch;
// The program folder, ending in the separator.
extern std::string g_strAppDir;

// Windows that engine workers report to: the last progress window opened, and the costume-list
// update window while it is open (0 otherwise). Written on the user-interface thread, read by
// workers.
extern std::atomic<platform::WindowHandle> m_hSwapWnd;
extern std::atomic<platform::WindowHandle> m_hListUpdateWnd;

// The pack index's expected MD5 and address, and the pack download base, from the version service's
// reply at start-up.
extern std::string m_strModuleListCfgFileMD5;
extern std::string m_strModuleListCfgFileURL;
extern std::string m_strModuleFileDownBaseURL;

}  // namespace settings
