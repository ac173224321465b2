/*
 * Defines the process-wide values of the header, each empty, false or 0 until start-up and the
 * windows set it.
 */
#include "settings/process_values.h"

namespace settings {

std::string g_strGamePath;
std::string g_strDownloadBaseUrl;
std::string g_strFallbackDownloadUrl;
bool g_bHostedLaunch = false;
std::string g_strAppDir;

std::atomic<platform::WindowHandle> m_hSwapWnd{0};
std::atomic<platform::WindowHandle> m_hListUpdateWnd{0};

std::string m_strModuleListCfgFileMD5;
std::string m_strModuleListCfgFileURL;
std::string m_strModuleFileDownBaseURL;

}  // namespace settings
