#include "app/vestra_app.h"

#include <cstdio>

#include "app/vestra_dlg.h"
#include "framework/message_box.h"
#include "framework/window_state.h"
#include "settings/fallback_url.h"
#include "settings/process_values.h"
#include "ui/getting_skin_dialog.h"

bool CVestraApp::InitInstance() {
  // A second start hands the running instance's native window id over to be asked to show
  // itself; the running instance decides how.
  m_startup.showRunningInstance = [](platform::WindowHandle nativeId) {
    framework::RequestNativeWindowShow(nativeId);
  };
  m_startup.Run();
  if (!framework::InitFramework()) {
    std::fprintf(stderr, "vestra: no display to show the program's windows on\n");
    m_exitCode = 1;
    return false;
  }
  settings::g_strDownloadBaseUrl = settings::m_strModuleFileDownBaseURL;
  settings::LoadFallbackDownloadUrl();
  {
    // Its result does not matter: the main window comes next however it ended.
    CGettingSKinDialog listUpdate;
    listUpdate.DoModal();
  }
  {
    CVestraDlg mainWindow;
    mainWindow.publishWindow = [this](uint32_t nativeId) { m_startup.PublishMainWindow(nativeId); };
    mainWindow.DoModal();
    framework::SetMainWnd(nullptr);
  }
  m_startup.ReleaseInstanceBlock();
  return false;
}

int CVestraApp::ExitInstance() { return m_exitCode; }
