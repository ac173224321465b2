#pragma once

#include "framework/dialog.h"

// The plain about box: the program icon, its name and version, and OK.
class CAboutDlg : public framework::CDialog {
 public:
  static constexpr int IDD = 100;
  explicit CAboutDlg(framework::CWnd* parent = nullptr) : CDialog(IDD, parent) {}
};
