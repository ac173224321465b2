// The built-in behaviour of each window class: what Windows' DefWindowProc, DefDlgProc and the
// common controls' own procedures do for the messages our windows rely on.
#include <algorithm>
#include <cstdlib>

#include "framework/dc.h"
#include "framework/icons.h"
#include "framework/window_table.h"
#include "platform/window_messages.h"

namespace framework {
namespace {

// Takes signed client coordinates from a mouse message's lParam, so a pointer dragged left of or
// above the window gives negative values.
CPoint PointOf(LPARAM lParam) { return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}; }

uint32_t ButtonType(const WindowRecord& record) { return record.style & BS_TYPEMASK; }

bool HasFocus(const CWnd& window) { return CWnd::GetFocus() == &window; }

// Repaints only when the pushed state actually changes, so repeated mouse moves over a pushed
// button queue no extra invalidations.
void SetPushed(CWnd& window, WindowRecord& record, bool pushed) {
  if (record.pushed != pushed) {
    record.pushed = pushed;
    window.Invalidate();
  }
}

// A completed click: the automatic kinds change their check, then the parent hears of it.
void ClickButton(CWnd& window, WindowRecord& record) {
  const uint32_t type = ButtonType(record);
  if (type == BS_AUTOCHECKBOX) {
    // An automatic check box toggles: a checked one becomes unchecked and any other state becomes
    // checked. The change goes through BM_SETCHECK, so ButtonProc's repaint rule applies.
    window.SendMessage(BM_SETCHECK, record.check ? BST_UNCHECKED : BST_CHECKED);
  } else if (type == BS_AUTORADIOBUTTON) {
    window.SendMessage(BM_SETCHECK, BST_CHECKED);
    if (CWnd* parent = window.GetParent()) {
      // Walks the parent's group from this button around until it returns to itself, unchecking
      // every other member; the loop also stops on null, and a group of one does nothing.
      for (CWnd* other = parent->GetNextDlgGroupItem(&window); other && other != &window;
           other = parent->GetNextDlgGroupItem(other)) {
        other->SendMessage(BM_SETCHECK, BST_UNCHECKED);
      }
    }
  }
  // The parent is found by its handle in the table; when it is no longer there, no notification is
  // sent.
  const HWND self = window.m_hWnd;
  if (WindowRecord* parent = WindowTable::Find(record.parent)) {
    platform::SendMessage(parent->handle, WM_COMMAND,
                          MAKEWPARAM(static_cast<unsigned>(record.id), BN_CLICKED),
                          static_cast<LPARAM>(self));
  }
}

// Draws buttons that are not owner-drawn. Check and radio types get a 13-pixel box at the left,
// centred vertically, with the caption beside it. Every other type is a rounded push button whose
// border turns blue while focused. Disabled buttons use grey text.
void PaintPlainButton(CDC& dc, const WindowRecord& record, bool focused) {
  const CRect client{0, 0, record.rect.Width(), record.rect.Height()};
  const uint32_t type = ButtonType(record);
  dc.SelectFont({"", 9.0f, 0});
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(record.enabled ? RGB(0, 0, 0) : RGB(160, 160, 160));
  if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
      type == BS_AUTORADIOBUTTON) {
    const int box = 13;
    // With a 23-pixel client height, the box spans rows 5 to 18.
    const CRect boxRect{0, (client.Height() - box) / 2, box, (client.Height() - box) / 2 + box};
    const bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    // A corner radius equal to the box size turns the square into a circle for radio buttons;
    // check boxes keep square corners.
    dc.RoundRect(boxRect, radio ? box : 0, radio ? box : 0, RGB(112, 112, 112),
                 record.pushed ? RGB(204, 228, 247) : RGB(255, 255, 255));
    if (record.check) {
      CRect mark = boxRect;
      // The mark is the box shrunk by 3 pixels on each side: a 7-pixel square, or a 7-pixel dot
      // for radio buttons.
      mark.DeflateRect(3, 3);
      dc.RoundRect(mark, radio ? 7 : 0, radio ? 7 : 0, RGB(32, 32, 32), RGB(32, 32, 32));
    }
    dc.DrawText(record.text, {box + 4, 0, client.right, client.bottom},
                DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    return;
  }
  dc.RoundRect(client, 4, 4, focused ? RGB(0, 120, 215) : RGB(173, 173, 173),
               record.pushed ? RGB(204, 228, 247) : RGB(225, 225, 225));
  CRect textRect = client;
  if (record.pushed) {
    // While pushed, the caption shifts one pixel down and right.
    textRect.OffsetRect(1, 1);
  }
  dc.DrawText(record.text, textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// A mouse press captures the pointer and pushes the button, moves track whether the pointer is
// still inside, and a release inside clicks it. The space bar does the same through spacePressed.
// Every message, handled or not, returns 0 apart from the state queries.
LRESULT ButtonProc(CWnd& window, WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam) {
  CRect client;
  window.GetClientRect(&client);
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      window.SetFocus();
      window.SetCapture();
      SetPushed(window, record, true);
      return 0;
    case WM_MOUSEMOVE:
      // While captured, the button looks pushed only when the pointer is inside, so dragging off
      // and back toggles the look.
      if (CWnd::GetCapture() == &window) {
        SetPushed(window, record, client.PtInRect(PointOf(lParam)));
      }
      return 0;
    case WM_LBUTTONUP: {
      if (CWnd::GetCapture() != &window) {
        return 0;
      }
      CWnd::ReleaseCapture();
      // A click needs both the pushed look and a release inside the client area; a release outside
      // only clears the pushed state.
      const bool clicked = record.pushed && client.PtInRect(PointOf(lParam));
      SetPushed(window, record, false);
      if (clicked) {
        ClickButton(window, record);
      }
      return 0;
    }
    case WM_KEYDOWN:
      // Space is ignored while a mouse press holds the capture, so a key press and a mouse press
      // cannot both be under way.
      if (wParam == VK_SPACE && CWnd::GetCapture() != &window) {
        record.spacePressed = true;
        SetPushed(window, record, true);
      }
      return 0;
    case WM_KEYUP:
      // Only a release that follows a space press on this button clicks it.
      if (wParam == VK_SPACE && record.spacePressed) {
        record.spacePressed = false;
        SetPushed(window, record, false);
        ClickButton(window, record);
      }
      return 0;
    // Losing the focus drops any press in progress, by mouse or key, without clicking, and
    // repaints so the focus border goes.
    case WM_KILLFOCUS:
      if (CWnd::GetCapture() == &window) {
        CWnd::ReleaseCapture();
      }
      record.spacePressed = false;
      SetPushed(window, record, false);
      window.Invalidate();
      return 0;
    case WM_SETFOCUS:
      window.Invalidate();
      return 0;
    case BM_GETCHECK:
      return record.check;
    case BM_SETCHECK:
      // Giving the value the button already has causes no repaint.
      if (record.check != static_cast<int>(wParam)) {
        record.check = static_cast<int>(wParam);
        window.Invalidate();
      }
      return 0;
    case BM_GETSTATE:
      // Combines the check value with BST_PUSHED while pushed and 0x0008 while the button has the
      // focus.
      return record.check | (record.pushed ? BST_PUSHED : 0) | (HasFocus(window) ? 0x0008 : 0);
    case BM_SETSTATE:
      SetPushed(window, record, wParam != 0);
      return 0;
    case BM_CLICK:
      ClickButton(window, record);
      return 0;
    case WM_PAINT: {
      // For WM_PAINT, the device context arrives in wParam as a CDC pointer.
      CDC& dc = *reinterpret_cast<CDC*>(wParam);
      // Owner-draw buttons leave painting to the parent through WM_DRAWITEM. If the message
      // reaches the parent's DefWindowProc, its WM_DRAWITEM case passes the item back to this
      // control's DrawItem.
      if (ButtonType(record) == BS_OWNERDRAW) {
        DRAWITEMSTRUCT item;
        item.CtlID = static_cast<UINT>(record.id);
        item.hwndItem = record.handle;
        item.pDC = &dc;
        item.rcItem = client;
        item.itemState = (record.pushed ? ODS_SELECTED : 0u) | (HasFocus(window) ? ODS_FOCUS : 0u) |
                         (record.enabled ? 0u : ODS_DISABLED);
        platform::SendMessage(record.parent, WM_DRAWITEM, item.CtlID,
                              reinterpret_cast<LPARAM>(&item));
      } else {
        PaintPlainButton(dc, record, HasFocus(window));
      }
      return 0;
    }
    default:
      return 0;
  }
}

// Keeps a range and a position for progress bars and paints the completed share as a green bar
// from the left.
LRESULT ProgressProc(CWnd& window, WindowRecord& record, UINT message, WPARAM wParam,
                     LPARAM lParam) {
  switch (message) {
    case PBM_SETRANGE: {
      // The previous range is returned packed the same way the new one is read: lower bound in the
      // low word, upper in the high word.
      const int old = MAKELPARAM(record.lower, record.upper);
      // Both bounds are read as unsigned 16-bit words, so each lies between 0 and 65535.
      record.lower = static_cast<int>(LOWORD(static_cast<uintptr_t>(lParam)));
      record.upper = static_cast<int>(HIWORD(static_cast<uintptr_t>(lParam)));
      window.Invalidate();
      return old;
    }
    case PBM_SETPOS: {
      const int old = record.position;
      record.position = static_cast<int>(wParam);
      window.Invalidate();
      return old;
    }
    case PBM_GETPOS:
      return record.position;
    case WM_PAINT: {
      CDC& dc = *reinterpret_cast<CDC*>(wParam);
      CRect client;
      window.GetClientRect(&client);
      dc.FillSolidRect(client, GetSysColor(COLOR_BTNFACE));
      const int span = record.upper - record.lower;
      if (span > 0) {
        // The fill width is proportional: with range 0..200, position 50 and a 100-pixel client,
        // done is 50 and the bar is 100*50/200 = 25 pixels. Positions outside the range clamp to
        // empty or full, and an empty or inverted range draws only the background.
        const int done = std::clamp(record.position - record.lower, 0, span);
        dc.FillSolidRect({0, 0, client.Width() * done / span, client.Height()}, RGB(6, 176, 37));
      }
      return 0;
    }
    default:
      return 0;
  }
}

// Icon statics draw an icon chosen by number; all other statics draw their text left-aligned in a
// 9-point default font.
void PaintStatic(CWnd& window, const WindowRecord& record, CDC& dc) {
  CRect client;
  window.GetClientRect(&client);
  if ((record.style & SS_TYPEMASK) == SS_ICON) {
    // An icon static shows the icon resource its text names, at the standard icon size.
    if (record.text.size() > 1 && record.text[0] == '#') {
      const Image icon = LoadIconResource(std::atoi(record.text.c_str() + 1));
      if (!icon.IsNull()) {
        dc.DrawImage(icon, {0, 0, kIconSize, kIconSize}, {0, 0, icon.Width(), icon.Height()});
      }
    }
    return;
  }
  dc.SelectFont({"", 9.0f, 0});
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(RGB(0, 0, 0));
  // The parent picks the text colour on the context it is handed; statics never paint a
  // background of their own, so they sit on the skinned surface behind them.
  platform::SendMessage(record.parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(&dc),
                        static_cast<LPARAM>(record.handle));
  dc.DrawText(record.text, client, DT_LEFT);
}

// Maps a non-client hit-test code to the GDK edge a resize drag starts from; HTBOTTOMRIGHT and any
// code not listed fall through to the south-east corner.
GdkWindowEdge EdgeOf(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
      return GDK_WINDOW_EDGE_WEST;
    case HTRIGHT:
      return GDK_WINDOW_EDGE_EAST;
    case HTTOP:
      return GDK_WINDOW_EDGE_NORTH;
    case HTTOPLEFT:
      return GDK_WINDOW_EDGE_NORTH_WEST;
    case HTTOPRIGHT:
      return GDK_WINDOW_EDGE_NORTH_EAST;
    case HTBOTTOM:
      return GDK_WINDOW_EDGE_SOUTH;
    case HTBOTTOMLEFT:
      return GDK_WINDOW_EDGE_SOUTH_WEST;
    default:
      break;
  }
  return GDK_WINDOW_EDGE_SOUTH_EAST;
}

// The top-level window whose Alt+Space waits for the space bar's release; 0 for none.
HWND& KeyMenuPending() {
  // A single pending entry is shared by all windows, and any later key-down overwrites it.
  static HWND pending = 0;
  return pending;
}

// Returns 0 when the window has no top-level parent.
HWND TopLevelOf(CWnd& window) {
  CWnd* top = window.GetTopLevelParent();
  return top ? top->m_hWnd : 0;
}

}  // namespace

// Handles the messages that every kind of window shares, then passes the rest to the handler for
// the window's kind. A window missing from the table gets 0 for every message.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  if (!record) {
    return 0;
  }
  switch (message) {
    case WM_NCLBUTTONDOWN: {
      // The window manager (or GTK standing in for one) moves or sizes the window from here,
      // following the pointer until the button is released.
      CWnd* top = GetTopLevelParent();
      WindowRecord* topRecord = top ? WindowTable::Find(top->m_hWnd) : nullptr;
      // Nothing is dragged when the top-level record's outer window and drawing surface are the
      // same object.
      if (!topRecord || topRecord->outer == topRecord->surface) {
        return 0;
      }
      const PressInfo& press = LastPress();
      if (static_cast<LRESULT>(wParam) == HTCAPTION) {
        // The drag uses the last recorded press's button, root coordinates and time. The button is
        // raised to at least 1, so a press with no recorded button still starts a drag.
        gtk_window_begin_move_drag(GTK_WINDOW(topRecord->outer), std::max(1, press.button),
                                   press.rootX, press.rootY, press.time);
      } else if (static_cast<LRESULT>(wParam) >= HTLEFT &&
                 static_cast<LRESULT>(wParam) <= HTBOTTOMRIGHT) {
        gtk_window_begin_resize_drag(
            GTK_WINDOW(topRecord->outer), EdgeOf(static_cast<LRESULT>(wParam)),
            std::max(1, press.button), press.rootX, press.rootY, press.time);
      }
      return 0;
    }
    case WM_SYSKEYDOWN:
    case WM_KEYDOWN:
      // Alt+Space asks for the system menu. It opens once the space bar is up again: a menu
      // popped up while the key event is still being handled did not appear under some X
      // servers, and its wait never ended.
      KeyMenuPending() = message == WM_SYSKEYDOWN && wParam == VK_SPACE ? TopLevelOf(*this) : 0;
      // A pending Alt+Space is consumed here. Any other key-down has just cleared the pending
      // entry and falls through to the handler for the window's kind.
      if (KeyMenuPending() != 0) {
        return 0;
      }
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      // The release must come from the same top-level window that recorded the press. The entry is
      // cleared before posting, so a second release does nothing, and posting rather than sending
      // opens the menu after this key handling returns.
      if (wParam == VK_SPACE && KeyMenuPending() != 0 && KeyMenuPending() == TopLevelOf(*this)) {
        const HWND top = KeyMenuPending();
        KeyMenuPending() = 0;
        platform::PostMessage(top, WM_SYSCOMMAND, SC_KEYMENU, ' ');
        return 0;
      }
      break;
    case WM_SYSCOMMAND:
      // The low four bits of the command value are masked off before it is compared.
      switch (wParam & 0xFFF0) {
        case SC_KEYMENU: {
          // The system menu drops from the window's top-left corner, as a title bar's would.
          CPoint corner;
          if (CWnd* top = GetTopLevelParent()) {
            top->ClientToScreen(&corner);
            top->TrackSystemMenu(corner);
          }
          break;
        }
        case SC_MINIMIZE:
          ShowWindow(SW_MINIMIZE);
          break;
        case SC_MAXIMIZE:
          ShowWindow(SW_MAXIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(SW_RESTORE);
          break;
        case SC_CLOSE:
          SendMessage(WM_CLOSE);
          break;
        default:
          break;
      }
      return 0;
    case WM_CLOSE:
      // A dialog is closed through its IDCANCEL command, so CDialog's OnCommand sends it to
      // OnCancel; any other window is destroyed outright.
      if (record->kind == WindowKind::Dialog) {
        SendMessage(WM_COMMAND, IDCANCEL);
      } else {
        DestroyWindow();
      }
      return 0;
    case WM_SETCURSOR:
      // Switches back to the arrow cursor only when another cursor is shown, and returns 1 to mark
      // the message handled.
      if (record->cursor != CursorKind::Arrow) {
        SetCursor(CursorKind::Arrow);
      }
      return 1;
    case WM_ERASEBKGND:
      // Only dialogs fill their background, but 1 is returned for every kind of window.
      if (record->kind == WindowKind::Dialog) {
        CRect client;
        GetClientRect(&client);
        reinterpret_cast<CDC*>(wParam)->FillSolidRect(client, GetSysColor(COLOR_BTNFACE));
      }
      return 1;
    case WM_DRAWITEM: {
      // A WM_DRAWITEM the parent did not handle goes to the control named by the structure's
      // handle, if that handle maps to an object.
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
      if (CWnd* control = FromHandle(item->hwndItem)) {
        control->DrawItem(*item);
      }
      return 1;
    }
    default:
      break;
  }
  switch (record->kind) {
    case WindowKind::Button:
      return ButtonProc(*this, *record, message, wParam, lParam);
    case WindowKind::Progress:
      return ProgressProc(*this, *record, message, wParam, lParam);
    case WindowKind::Static:
      if (message == WM_PAINT) {
        PaintStatic(*this, *record, *reinterpret_cast<CDC*>(wParam));
      }
      return 0;
    case WindowKind::Edit:
      // The toolkit's entry does the typing; the dialog keeps Enter, Escape and Tab.
      return message == WM_GETDLGCODE ? DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL : 0;
    case WindowKind::Hosted:
      // A web page takes every key, Enter, Escape and Tab included.
      return message == WM_GETDLGCODE ? DLGC_WANTALLKEYS : 0;
    case WindowKind::Dialog:
      break;
  }
  return 0;
}

}  // namespace framework
