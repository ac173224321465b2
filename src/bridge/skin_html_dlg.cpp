/*
 * Hosts a web view in a dialog. InitHtmlHost creates the browser over the client area and applies
 * the key, context-menu, drop and scroll rules taken from the dialog's fields. It exposes
 * GetExternalMethods as the page's "external" object, routes element clicks to the handlers from
 * GetHtmlEvents, and then navigates to m_strCurrentUrl. Subclasses override the two virtual
 * tables; the base supplies empty ones.
 */
#include "bridge/skin_html_dlg.h"

#include <utility>

#include "framework/text_encoding.h"
#include "settings/process_values.h"

using namespace framework;

namespace {

constexpr int kBrowserId = 0xE900;

}  // namespace

CSkinHtmlDlg::CSkinHtmlDlg(int templateId, const std::string& url, CWnd* parent)
    : CDialog(templateId, parent),
      m_strCurrentUrl(url),
      m_strWebDataFolder(settings::g_strAppDir + "WebData") {}

std::vector<CWebView::ExternalMethod> CSkinHtmlDlg::GetExternalMethods() { return {}; }

std::vector<CSkinHtmlDlg::HtmlEvent> CSkinHtmlDlg::GetHtmlEvents() { return {}; }

// The host rules are read once, here, so fields such as m_bBlockEscape must be set before the
// dialog initialises.
bool CSkinHtmlDlg::OnInitDialog() {
  InitHtmlHost();
  ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
  return true;
}

bool CSkinHtmlDlg::InitHtmlHost() {
  CDialog::OnInitDialog();
  CRect client;
  GetClientRect(&client);
  // If the browser cannot be created, none of the rules, the script object or the navigation is
  // set up.
  if (!m_wndBrowser.Create(client, this, kBrowserId, m_strWebDataFolder)) {
    return false;
  }
  // The browser's own shortcuts (new window, find, print, help, reload) make no sense in an
  // embedded page; Escape and Enter follow the dialog's flags.
  std::vector<KeyChord> swallowed{
      {'N', true}, {'F', true}, {'P', true}, {VK_F1, false}, {VK_F5, false}};
  if (m_bBlockEscape) {
    swallowed.push_back({VK_ESCAPE, false});
  }
  if (m_bBlockEnter) {
    swallowed.push_back({VK_RETURN, false});
  }
  m_wndBrowser.SetSwallowedKeys(std::move(swallowed));
  m_wndBrowser.SetContextMenuEnabled(false);
  m_wndBrowser.SetDropTargetEnabled(m_bAllowDrop);
  m_wndBrowser.SetScrollBarsHidden((m_dwHostFlags & DOCHOSTUIFLAG_SCROLL_NO) != 0);
  m_wndBrowser.SetExternalObject("external", GetExternalMethods());
  m_htmlEvents = GetHtmlEvents();
  std::vector<std::string> ids;
  for (const HtmlEvent& event : m_htmlEvents) {
    ids.push_back(event.elementId);
  }
  // A click runs the first event with that id and a non-empty handler; an id with no handler does
  // nothing.
  m_wndBrowser.SetElementClickHandler(std::move(ids), [this](const std::string& id) {
    for (const HtmlEvent& event : m_htmlEvents) {
      if (event.elementId == id && event.handler) {
        event.handler();
        return;
      }
    }
  });
  if (!m_strCurrentUrl.empty()) {
    Navigate(m_strCurrentUrl);
  }
  return true;
}

void CSkinHtmlDlg::Navigate(const std::string& url) {
  m_strCurrentUrl = url;
  m_wndBrowser.Navigate(ToUtf8(url));
}

bool CSkinHtmlDlg::PreTranslateMessage(MSG& message) {
  // Escape and F5 key presses are dropped here whatever m_bBlockEscape says.
  if (message.message == WM_KEYDOWN && (message.wParam == VK_ESCAPE || message.wParam == VK_F5)) {
    return true;
  }
  return CDialog::PreTranslateMessage(message);
}

LRESULT CSkinHtmlDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_SIZE can arrive before the browser exists, so the handle is checked first.
  if (message == WM_SIZE && m_wndBrowser.m_hWnd != 0) {
    // The page fills the dialog.
    m_wndBrowser.MoveWindow(0, 0, static_cast<int>(LOWORD(lParam)),
                            static_cast<int>(HIWORD(lParam)));
  }
  return CDialog::WindowProc(message, wParam, lParam);
}
