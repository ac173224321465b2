#pragma once

#include <string>

#include "framework/wnd.h"

namespace framework {

inline constexpr UINT MB_OK = 0x0;
inline constexpr UINT MB_OKCANCEL = 0x1;

// The system's plain modal message box (MessageBox): texts in the system code page; IDOK or
// IDCANCEL.
int MessageBox(CWnd* owner, const std::string& text, const std::string& caption, UINT type = MB_OK);

// The main window of the user-interface thread (the application's m_pMainWnd); null when none
// is set or it no longer exists.
CWnd* GetMainWnd();
void SetMainWnd(CWnd* window);

}  // namespace framework
