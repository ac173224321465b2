#pragma once

#include "skin/skin_button_ex.h"
#include "skin/skin_dialog.h"

// The close prompt ("退出提示"): each choice is saved the moment it is clicked; OK then closes
// or hides the main window as chosen.
class CCloseSettingDlg : public CSkinDialog {
 public:
  static constexpr int IDD = 161;
  explicit CCloseSettingDlg(framework::CWnd* parent = nullptr);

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
