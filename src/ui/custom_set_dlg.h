#pragma once

#include <string>

#include "framework/controls.h"
#include "skin/skin_button_ex.h"
#include "skin/skin_dialog.h"

// The settings window's one page: the game location and the two close-behaviour settings,
// saved only when the window's OK asks for it.
class CCustomSetDlg : public CSkinDialog {
 public:
  static constexpr int IDD = 156;
  CCustomSetDlg();

  framework::CEdit m_editGamePath;
  CSkinButtonEx m_btnBrowse;
  CSkinButtonEx m_chkNoAsk;
  CSkinButtonEx m_radHide;
  CSkinButtonEx m_radExit;

  // The game location as it would be saved: the edit box's text in lower case (double-byte
  // characters kept as they are).
  std::string GetGamePathToSave() const;
  // Writes the three settings and makes the location the one in use.
  void SaveSettings();

  bool OnInitDialog() override;
  void DoDataExchange(framework::CDataExchange* exchange) override;
  bool OnCommand(framework::WPARAM wParam, framework::LPARAM lParam) override;
  void OnAfterDrawSkin(framework::CDC& dc) override;

 private:
  void BrowseGamePath();
};
