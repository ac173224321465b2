#pragma once

#include <functional>

#include "skin/skin_button_ex.h"
#include "skin/skin_dialog.h"

// The close prompt ("退出提示"): each choice is saved the moment it is clicked; OK then closes
// or hides the main window as chosen.
class CCloseSettingDlg : public CSkinDialog {
 public:
  static constexpr int IDD = 161;
  explicit CCloseSettingDlg(framework::CWnd* parent = nullptr);

  // How the main window goes out of sight when the user chose to hide it; without one it is
  // minimised and hidden. The main window hides only where something can bring it back.
  std::function<void()> hideMainWindow;

  CSkinButtonEx m_btnClose;
  CSkinButtonEx m_chkNoAsk;
  CSkinButtonEx m_btnOK;
  CSkinButtonEx m_radHide;
  CSkinButtonEx m_radExit;

  bool OnInitDialog() override;
  void DoDataExchange(framework::CDataExchange* exchange) override;
  bool OnCommand(framework::WPARAM wParam, framework::LPARAM lParam) override;
  void OnAfterDrawSkin(framework::CDC& dc) override;

 private:
  void CarryOutCloseChoice();
};
