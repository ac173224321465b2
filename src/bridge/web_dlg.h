#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/skin_html_dlg.h"
#include "engine/cloth_records.h"

// How a page's apply text reads, before any window opens.
enum class ApplyTextKind {
  NotAList,     // not JSON, or JSON whose root is not an array
  EmptyList,    // the explicit empty array: undo every swap
  NoneUsable,   // a non-empty array without one usable swap
  SomeSkipped,  // usable swaps, and elements that had to be skipped
  AllUsable,
};
// Reads the text (system code page) into requests; requests stays empty unless swaps are usable.
ApplyTextKind ReadApplyText(std::string_view text, std::vector<engine::ClothSwapRequest>& requests);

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
