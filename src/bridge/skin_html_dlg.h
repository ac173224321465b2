#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "framework/dialog.h"
#include "framework/web_view.h"

// A dialog that hosts a web page: any page it shows reaches the dialog's script object, and the
// browser behaviour that does not suit a page embedded in a tool is off (its context menu,
// dropping files onto it, the browser's own shortcut keys).
class CSkinHtmlDlg : public framework::CDialog {
 public:
  // Host flags: no three-dimensional border, no scroll bars on the document, themed controls.
  static constexpr uint32_t DOCHOSTUIFLAG_NO3DBORDER = 0x4;
  static constexpr uint32_t DOCHOSTUIFLAG_SCROLL_NO = 0x8;
  static constexpr uint32_t DOCHOSTUIFLAG_THEME = 0x40000;

  CSkinHtmlDlg(int templateId, const std::string& url, framework::CWnd* parent = nullptr);

  // Creates the browser, gives it the script object and the host rules and navigates to the
  // address; then removes the caption for the skinned look.
  bool OnInitDialog() override;
  bool PreTranslateMessage(framework::MSG& message) override;
  framework::LRESULT WindowProc(framework::UINT message, framework::WPARAM wParam,
                                framework::LPARAM lParam) override;

  void Navigate(const std::string& url);

  std::string m_strCurrentUrl;  // navigated to when the dialog initialises
  uint32_t m_dwHostFlags = 0;
  bool m_bBlockEscape = true;
  bool m_bBlockEnter = true;
  bool m_bAllowDrop = false;
  // Where the page's cookies and storage live; empty keeps them in memory.
  std::string m_strWebDataFolder;
  framework::CWebView m_wndBrowser;

 protected:
  // The browser part of the initialisation alone.
  bool InitHtmlHost();
  // The methods of the page's script object (the dispatch table).
  virtual std::vector<framework::CWebView::ExternalMethod> GetExternalMethods();
  // Page elements whose click runs a handler of the dialog (the DHTML event table).
  struct HtmlEvent {
    std::string elementId;
    std::function<void()> handler;
  };
  virtual std::vector<HtmlEvent> GetHtmlEvents();

 private:
  std::vector<HtmlEvent> m_htmlEvents;
};
