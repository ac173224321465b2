#pragma once

#include "skin/skin_button_ex.h"
#include "skin/skin_dialog.h"
#include "ui/custom_set_dlg.h"

// The settings window ("软件设置"): one page selector, the page, OK, Cancel and a close button.
// OK saves the page; Cancel and the close button leave every setting as it was.
class CSetDlg : public CSkinDialog {
 public:
  static constexpr int IDD = 145;
  explicit CSetDlg(framework::CWnd* parent = nullptr);

  CSkinButtonEx m_btnBasic;
  CSkinButtonEx m_btnClose;
  CSkinButtonEx m_btnOK;
  CSkinButtonEx m_btnCancel;
  CCustomSetDlg m_page;

  bool OnInitDialog() override;
  void DoDataExchange(framework::CDataExchange* exchange) override;
  bool OnCommand(framework::WPARAM wParam, framework::LPARAM lParam) override;
  void OnAfterDrawSkin(framework::CDC& dc) override;

 private:
  void SaveAndClose();
};

// Shown instead of saving a game location that Config.ini could not give back whole.
inline constexpr const char* kGamePathTooLongMessage = "游戏路径太长,请重新设置路径";
