#pragma once

#include <string>

#include "skin/skin_button_ex.h"
#include "skin/skin_dialog.h"

// The program's own skinned message box: the title "提示", one message and an OK button.
class CMessageDlg : public CSkinDialog {
 public:
  static constexpr int IDD = 159;
  // Where the message is laid out, in client pixels.
  static constexpr framework::CRect kMessageBox{90, 89, 90 + 264, 89 + 49};

  explicit CMessageDlg(const std::string& message, framework::CWnd* parent = nullptr);

  std::string m_strMessage;
  CSkinButtonEx m_btnOK;
  CSkinButtonEx m_btnClose;

  bool OnInitDialog() override;
  void DoDataExchange(framework::CDataExchange* exchange) override;
  bool OnCommand(framework::WPARAM wParam, framework::LPARAM lParam) override;
};
