#pragma once

#include <string>
#include <vector>

#include "framework/wnd.h"

namespace framework {

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

// A pop-up menu (our CMenu): items are added in order and shown at a screen point; the item
// the user picks reaches the owner as WM_COMMAND (a window's system menu: WM_SYSCOMMAND).
class CMenu {
 public:
  struct Item {
    UINT flags = MF_STRING;
    UINT_PTR id = 0;
    std::string text;  // system code page; "&" marks the access key
  };

  bool CreatePopupMenu();
  bool AppendMenu(UINT flags, UINT_PTR id = 0, const std::string& text = {});
  int GetMenuItemCount() const { return static_cast<int>(m_items.size()); }
  UINT_PTR GetMenuItemID(int position) const;

  // How the last TrackPopupMenu ended.
  enum class TrackOutcome { kPicked, kDismissed, kNotShown };

  // How long a menu may take to appear on the screen before TrackPopupMenu gives up on it.
  static constexpr int kAppearMilliseconds = 2000;

  // Shows the menu with its top-left corner at the screen point and waits until an item is
  // picked or the menu is dismissed. With TPM_RETURNCMD the picked item's id is returned (0 for
  // none) and nothing is sent; otherwise the pick is posted to the owner and the result is
  // true when an item was picked. A menu that the display does not show within
  // kAppearMilliseconds (another program holds the pointer or keyboard, say) is given up:
  // the result is 0 and GetLastTrackOutcome says kNotShown.
  int TrackPopupMenu(UINT flags, int x, int y, CWnd* owner);
  TrackOutcome GetLastTrackOutcome() const { return m_lastOutcome; }

  // The message a pick is posted as: WM_COMMAND, or WM_SYSCOMMAND for a system menu.
  void SetCommandMessage(UINT message) { m_commandMessage = message; }

 private:
  std::vector<Item> m_items;
  bool m_created = false;
  UINT m_commandMessage = WM_COMMAND;
  TrackOutcome m_lastOutcome = TrackOutcome::kDismissed;
};

}  // namespace framework
