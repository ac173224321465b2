#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "bridge/skin_html_dlg.h"

// The costume page's child dialog of the main window: it shows the page and answers its script
// calls getCurrentClothes, applyCloth and recoverAll, opening the progress window for the last
// two. A page element "ButtonOK" or "ButtonCancel" runs the dialog's OK or Cancel.
class CWebDlg : public CSkinHtmlDlg {
 public:
  static constexpr int IDD = 129;
  // Longest apply text a page may send, in UTF-8 bytes.
  static constexpr std::size_t kMaxApplyTextBytes = 1u << 20;

  explicit CWebDlg(const std::string& url, framework::CWnd* parent = nullptr);

  bool OnInitDialog() override;

  // The script methods; texts in the system code page.
  std::string getCurrentClothes();
  bool applyCloth(const std::string& text);
  bool recoverAll();
  // Whether the game client runs; when it does, the user is told so first.
  bool IsGameRunning();

  std::string m_strUrl;

 protected:
  std::vector<framework::CWebView::ExternalMethod> GetExternalMethods() override;
  std::vector<HtmlEvent> GetHtmlEvents() override;

 private:
  // The cooked-package folder is missing: the path message, then the settings dialog.
  bool RefuseWrongGameFolder();
};
