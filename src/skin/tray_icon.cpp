/*
 * Shows the program's icon in the notification area and passes its mouse messages to an owner
 * callback. One hidden message window, created on first need, receives the registered tray message
 * and hands it to the icon in a file-wide pointer, which each constructor sets and a destructor
 * clears only when it holds that icon. SetVisible adds or removes the entry, and the setters send
 * modify requests only while the icon is visible, all through Notify. The tooltip is cut at
 * character boundaries twice: to the stored size when set and to the shown size on each notify.
 */
#include "skin/tray_icon.h"

#include "framework/icons.h"
#include "framework/status_icon.h"
#include "framework/threads.h"
#include "framework/wnd.h"
#include "platform/window_messages.h"
#include "support/text/char_scan.h"

using namespace framework;

namespace {

CTrayIcon* g_current = nullptr;

constexpr const char* kMessageWindowClass = "TRAY_ICON_MESSAGE_PROCESSOR_WND_CLASS";
constexpr const char* kMessageWindowTitle = "TRAY_ICON_MESSAGE_PROCESSOR_WND";

// The longest start of the text that fits the bytes and ends on a character boundary, so a
// double-byte character is never cut in half.
std::string CutAtCharacter(const std::string& text, std::size_t maxBytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    // next <= end stops a scanner that does not advance; next > maxBytes stops before a character
    // that would cross the limit, e.g. a two-byte character at bytes 126 and 127 under a limit of
    // 127 ends the text at 126.
    const std::size_t next = support::text::NextChar(text, end);
    if (next > maxBytes || next <= end) {
      break;
    }
    end = next;
  }
  return text.substr(0, end);
}

platform::LResult MessageWindowProcedure(platform::WindowHandle, uint32_t message, platform::WParam,
                                         platform::LParam lParam) {
  if (message == CTrayIcon::TrayMessage() && g_current) {
    // The lParam carries the mouse message the notification area reports for the icon.
    g_current->OnTrayMessage(static_cast<UINT>(lParam));
  }
  return 0;
}

}  // namespace

UINT CTrayIcon::TrayMessage() {
  // A function-local static registers the message once and reuses the number on every later call.
  static const UINT message = RegisterWindowMessage("TrayIconMessage");
  return message;
}

HWND CTrayIcon::MessageWindow() {
  static const HWND window = [] {
    const platform::WindowHandle handle = platform::CreateMessageWindow(MessageWindowProcedure);
    platform::SetWindowIdentity(handle, kMessageWindowClass, kMessageWindowTitle);
    return static_cast<HWND>(handle);
  }();
  return window;
}

CTrayIcon* CTrayIcon::Current() { return g_current; }

CTrayIcon::CTrayIcon(const std::string& tipText, void*)
    : m_tipText(CutAtCharacter(tipText, kStoredTipBytes)) {
  AssertUiThread("CTrayIcon");
  SetVisible(true);
  g_current = this;
}

CTrayIcon::~CTrayIcon() {
  if (g_current == this) {
    g_current = nullptr;
  }
  SetVisible(false);
}

bool CTrayIcon::Notify(UINT action, UINT flags) {
  NOTIFYICONDATA data;
  data.hWnd = MessageWindow();
  data.uID = m_identifier;
  data.uFlags = flags;
  data.uCallbackMessage = TrayMessage();
  if (flags & NIF_ICON) {
    // A missing icon shows the desktop's generic program icon (a null image).
    data.hIcon = LoadIconResource(m_iconId);
  }
  data.szTip = CutAtCharacter(m_tipText, kShownTipBytes);
  return Shell_NotifyIcon(action, data);
}

void CTrayIcon::SetTipText(const std::string& text) {
  m_tipText = CutAtCharacter(text, kStoredTipBytes);
  if (m_visible) {
    Notify(NIM_MODIFY, NIF_TIP);
  }
}

void CTrayIcon::SetIconResource(int id) {
  // An unchanged id returns without sending a modify request.
  if (id == m_iconId) {
    return;
  }
  m_iconId = id;
  if (m_visible) {
    Notify(NIM_MODIFY, NIF_ICON);
  }
}

void CTrayIcon::SetVisible(bool visible) {
  if (visible == m_visible) {
    return;
  }
  m_visible = visible;
  if (visible) {
    // m_added records whether the add succeeded, so hiding sends a delete only for an entry that
    // exists.
    m_added = Notify(NIM_ADD, NIF_MESSAGE | NIF_ICON | NIF_TIP);
  } else if (m_added) {
    // Only the entry this icon added is removed; another icon's stays.
    Notify(NIM_DELETE, 0);
    m_added = false;
  }
}

void CTrayIcon::OnTrayMessage(UINT mouseMessage) {
  if (m_ownerCallback) {
    m_ownerCallback(this, mouseMessage, m_ownerContext);
  }
}

bool CTrayIcon::IsEmbedded() const {
  // A hidden icon answers false without asking the notification area.
  return m_visible && IsNotifyIconEmbedded(MessageWindow(), m_identifier);
}

CRect CTrayIcon::GetScreenRect() const {
  return m_visible ? GetNotifyIconRect(MessageWindow(), m_identifier) : CRect{};
}

std::string CTrayIcon::GetShownTip() const {
  return GetNotifyIconTip(MessageWindow(), m_identifier);
}
