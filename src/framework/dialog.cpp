/*
 * Builds dialogs and their controls from resource templates, runs them modally in a nested GLib
 * main loop or shows them modeless, and gives them dialog keyboard handling. CreateFromTemplate
 * converts dialog units to pixels and creates a record for the dialog and one for each control,
 * each bound to an object. WM_INITDIALOG then runs OnInitDialog, which loads control values
 * through DoDataExchange, and focuses the first tab stop. PreTranslateMessage turns Enter, Escape
 * and Tab into OK, Cancel and focus moves. OnOK and OnCancel call EndDialog, which quits the
 * running loop or, for a modeless dialog, hides the window.
 */
#include "framework/dialog.h"

#include "framework/controls.h"
#include "framework/message_box.h"
#include "framework/text_encoding.h"
#include "framework/threads.h"
#include "framework/window_table.h"

namespace framework {
namespace {

// Push, default push and owner-draw buttons are the ones Enter can pick when they have the focus;
// check boxes and radio buttons are not.
bool IsPushLike(const WindowRecord& record) {
  const uint32_t type = record.style & BS_TYPEMASK;
  return record.kind == WindowKind::Button &&
         (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW);
}

// The controls that Tab visits, in order: a visible child dialog (a page) lends its own controls
// to the order of the window that holds it.
void CollectTabStops(const WindowRecord& record, std::vector<WindowRecord*>& stops) {
  // The order of children is the tab order. Children that are hidden or have no bound object are
  // skipped, as are disabled ones and those without WS_TABSTOP, and the controls of a hidden page
  // are skipped along with it.
  for (HWND child : record.children) {
    WindowRecord* childRecord = WindowTable::Find(child);
    if (!childRecord || !childRecord->visible || !childRecord->object) {
      continue;
    }
    if (childRecord->kind == WindowKind::Dialog) {
      CollectTabStops(*childRecord, stops);
    } else if (childRecord->enabled && (childRecord->style & WS_TABSTOP)) {
      stops.push_back(childRecord);
    }
  }
}

// What the focus control wants of the key (WM_GETDLGCODE); 0 when there is no focus control.
LRESULT DialogCodeOfFocus(UINT key) {
  CWnd* focus = CWnd::GetFocus();
  // WM_GETDLGCODE receives the key in wParam, so the control can answer differently for Enter,
  // Escape and Tab.
  return focus ? focus->SendMessage(WM_GETDLGCODE, key) : 0;
}

}  // namespace

// Rounds to the nearest pixel at 6/4 pixels per horizontal unit and 13/8 per vertical unit: 100
// units give (600+2)/4 = 150 pixels across and (1300+4)/8 = 163 pixels down.
int DialogUnitsToPixelsX(int units) { return (units * 6 + 2) / 4; }
int DialogUnitsToPixelsY(int units) { return (units * 13 + 4) / 8; }

void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
  // The control is subclassed only once, so a member object that already has a window keeps it
  // when UpdateData runs again.
  if (control.m_hWnd == 0) {
    control.SubclassDlgItem(id, exchange->m_pDlgWnd);
  }
}

void DDX_Text(CDataExchange* exchange, int id, std::string& value) {
  // When the dialog has no control with this id, the value is left alone in either direction.
  CWnd* control = exchange->m_pDlgWnd->GetDlgItem(id);
  if (!control) {
    return;
  }
  if (exchange->m_bSaveAndValidate) {
    value = control->GetWindowText();
  } else {
    control->SetWindowText(value);
  }
}

void DDX_Check(CDataExchange* exchange, int id, int& value) {
  CWnd* control = exchange->m_pDlgWnd->GetDlgItem(id);
  if (!control) {
    return;
  }
  if (exchange->m_bSaveAndValidate) {
    // The value is the button's check state, so whatever integer was last given to BM_SETCHECK
    // comes back.
    value = static_cast<int>(control->SendMessage(BM_GETCHECK));
  } else {
    control->SendMessage(BM_SETCHECK, static_cast<WPARAM>(value));
  }
}

std::string LoadStringResource(int id) {
  const char* text = resources::FindString(id);
  // Strings are stored as UTF-8 and converted for the caller; an id with no entry yields an empty
  // string.
  return text ? FromUtf8(text) : std::string();
}

CDialog::CDialog(int templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {
  m_lpDialogTemplate = resources::FindDialogTemplate(templateId);
}

CDialog::~CDialog() {
  // Destroying a dialog while its modal loop is still running quits that loop first.
  if (m_loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(m_loop));
  }
  DestroyWindow();
}

void CDialog::InitModalIndirect(const resources::DialogTemplate* dialogTemplate, CWnd* parent) {
  m_lpDialogTemplate = dialogTemplate;
  m_pParentWnd = parent;
}

bool CDialog::CreateFromTemplate(CWnd* parent) {
  // Creation fails without a template, when the window already exists, or when the framework
  // cannot start.
  if (!m_lpDialogTemplate || m_hWnd != 0 || !InitFramework()) {
    return false;
  }
  const resources::DialogTemplate& form = *m_lpDialogTemplate;
  const int width = DialogUnitsToPixelsX(form.cx);
  const int height = DialogUnitsToPixelsY(form.cy);
  const bool child = (form.style & WS_CHILD) != 0;
  WindowRecord* parentRecord = parent ? WindowTable::Find(parent->m_hWnd) : nullptr;
  CRect rect{0, 0, width, height};
  // Top-level dialogs are centred: a 300-pixel-wide dialog over an 800-pixel parent starting at x
  // 100 lands at 100 + (800 - 300) / 2 = 350. Child dialogs stay at 0,0 inside their parent.
  if (!child) {
    // Centred on the parent, or on the screen.
    CRect area{0, 0, 0, 0};
    if (parent && parentRecord) {
      parent->GetWindowRect(&area);
    } else if (GdkScreen* screen = gdk_screen_get_default()) {
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      area = {0, 0, gdk_screen_get_width(screen), gdk_screen_get_height(screen)};
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
    rect.OffsetRect(area.left + (area.Width() - width) / 2,
                    area.top + (area.Height() - height) / 2);
  }
  // WS_VISIBLE is removed so the window starts hidden, and DoModal or CreateIndirect shows it
  // after WM_INITDIALOG. Only a child dialog is given the parent's record as its parent.
  WindowRecord* record =
      WindowTable::Create(WindowKind::Dialog, FromUtf8(form.caption ? form.caption : ""),
                          form.style & ~WS_VISIBLE, rect, child ? parentRecord : nullptr, 0);
  if (!record) {
    return false;
  }
  WindowTable::Bind(*record, this);
  // A top-level dialog over a parent that has its own outer GTK window is made transient for it,
  // so the window manager keeps it above that window.
  if (!child && parentRecord && parentRecord->outer != parentRecord->surface) {
    record->owner = parentRecord->handle;
    gtk_window_set_transient_for(GTK_WINDOW(record->outer), GTK_WINDOW(parentRecord->outer));
  }
  for (const resources::ControlTemplate& control : form.controls) {
    // Control rectangles are converted corner by corner, so a control's size is the difference of
    // two rounded corners rather than its rounded size.
    const CRect controlRect{DialogUnitsToPixelsX(control.x), DialogUnitsToPixelsY(control.y),
                            DialogUnitsToPixelsX(control.x + control.cx),
                            DialogUnitsToPixelsY(control.y + control.cy)};
    const WindowKind kind = KindOfClass(control.className);
    WindowRecord* controlRecord =
        WindowTable::Create(kind, FromUtf8(control.caption ? control.caption : ""),
                            control.style | WS_CHILD, controlRect, record, control.id);
    if (!controlRecord) {
      return false;
    }
    // The record holds a default object for the control's kind, so every control has an object to
    // receive its messages; DDX_Control can later attach a member object instead.
    controlRecord->defaultObject = MakeDefaultObject(kind);
    WindowTable::Bind(*controlRecord, controlRecord->defaultObject.get());
  }
  return true;
}

INT_PTR CDialog::DoModal() {
  AssertUiThread("DoModal");
  // Without a parent the main window owns the dialog, so that a prompt never opens behind it.
  CWnd* owner = m_pParentWnd ? m_pParentWnd : GetMainWnd();
  // The dialog gets the owner's top-level window as its parent, but only when the owner actually
  // has a window.
  if (!CreateFromTemplate(owner && owner->m_hWnd != 0 ? owner->GetTopLevelParent() : nullptr)) {
    return -1;
  }
  m_ended = false;
  m_result = -1;
  WindowRecord* record = WindowTable::Find(m_hWnd);
  gtk_window_set_modal(GTK_WINDOW(record->outer), TRUE);
  SendMessage(WM_INITDIALOG);
  // If OnInitDialog already ended the dialog, or the window was destroyed during it, no loop runs
  // and the result EndDialog stored (or -1) is returned.
  if (!m_ended && WindowTable::Find(m_hWnd)) {
    ShowWindow(SW_SHOW);
    // The loop runs until EndDialog or the destructor quits it. While it runs, m_loop is non-null;
    // IsModalLoopRunning reports this, and it tells EndDialog to quit the loop rather than hide
    // the window.
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    m_loop = loop;
    g_main_loop_run(loop);
    m_loop = nullptr;
    g_main_loop_unref(loop);
  }
  // The window is destroyed on every path after creation, so DoModal can run again on the same
  // object.
  DestroyWindow();
  return m_result;
}

bool CDialog::Create(int templateId, CWnd* parent) {
  m_nIDTemplate = templateId;
  return CreateIndirect(resources::FindDialogTemplate(templateId), parent);
}

bool CDialog::CreateIndirect(const resources::DialogTemplate* dialogTemplate, CWnd* parent) {
  m_lpDialogTemplate = dialogTemplate;
  m_pParentWnd = parent;
  if (!CreateFromTemplate(parent)) {
    return false;
  }
  m_ended = false;
  SendMessage(WM_INITDIALOG);
  // A modeless dialog shows itself only when its template has WS_VISIBLE, and only if
  // WM_INITDIALOG left the window alive.
  if (m_hWnd != 0 && (dialogTemplate->style & WS_VISIBLE)) {
    ShowWindow(SW_SHOW);
  }
  return m_hWnd != 0;
}

void CDialog::EndDialog(int result) {
  AssertUiThread("EndDialog");
  m_result = result;
  m_ended = true;
  if (m_loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(m_loop));
  } else if (m_hWnd != 0) {
    ShowWindow(SW_HIDE);
  }
}

bool CDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void CDialog::DoDataExchange(CDataExchange*) {}

bool CDialog::UpdateData(bool saveAndValidate) {
  CDataExchange exchange(this, saveAndValidate);
  DoDataExchange(&exchange);
  // UpdateData always reports success, so this OnOK always ends the dialog with IDOK.
  return true;
}

void CDialog::OnOK() {
  if (UpdateData(true)) {
    EndDialog(IDOK);
  }
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // The first tab stop takes the focus; a page leaves it to the window that holds it.
    if (OnInitDialog() && !(GetStyle() & WS_CHILD)) {
      FocusFirstTabStop();
    }
    return 1;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

bool CDialog::OnCommand(WPARAM wParam, LPARAM) {
  // Only the low word, the command id, selects the handler. Notification codes are ignored, so any
  // command carrying IDOK or IDCANCEL ends the dialog.
  switch (LOWORD(wParam)) {
    case IDOK:
      OnOK();
      return true;
    case IDCANCEL:
      OnCancel();
      return true;
    default:
      return false;
  }
}

bool CDialog::PreTranslateMessage(MSG& message) {
  if (message.message != WM_KEYDOWN) {
    return false;
  }
  const UINT key = static_cast<UINT>(message.wParam);
  if (key == VK_RETURN || key == VK_ESCAPE || key == VK_TAB) {
    // A control that takes every key (a web page) or Tab keeps it from the dialog.
    const LRESULT wants = DialogCodeOfFocus(key);
    // DLGC_WANTALLKEYS keeps all three keys from the dialog, and DLGC_WANTTAB keeps only Tab. Edit
    // controls report neither, so the dialog keeps all three keys when an edit control has the
    // focus.
    if ((wants & DLGC_WANTALLKEYS) || (key == VK_TAB && (wants & DLGC_WANTTAB))) {
      return false;
    }
  }
  switch (key) {
    case VK_RETURN: {
      // The focused push button, else the default push button, else OK.
      int id = IDOK;
      CWnd* focus = GetFocus();
      WindowRecord* focusRecord = focus ? WindowTable::Find(focus->m_hWnd) : nullptr;
      // A focused push-like button counts only if it is a direct child of this dialog; a button
      // inside a page falls through to the search for the default button.
      if (focusRecord && focusRecord->parent == m_hWnd && IsPushLike(*focusRecord)) {
        id = focusRecord->id;
      } else if (WindowRecord* record = WindowTable::Find(m_hWnd)) {
        for (HWND child : record->children) {
          WindowRecord* childRecord = WindowTable::Find(child);
          if (childRecord && childRecord->kind == WindowKind::Button &&
              (childRecord->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
            id = childRecord->id;
            break;
          }
        }
      }
      CWnd* button = GetDlgItem(id);
      // Enter does nothing when the chosen button is disabled. When no control has that id, the
      // command is still sent with a null control handle, so OnCommand still sees IDOK.
      if (button && !button->IsWindowEnabled()) {
        return true;
      }
      SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED),
                  static_cast<LPARAM>(button ? button->m_hWnd : 0));
      return true;
    }
    case VK_ESCAPE:
      // Escape sends IDCANCEL without looking at any Cancel button's state.
      SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return true;
    case VK_TAB:
      // A page leaves Tab to the window that holds it, whose order includes the page.
      if (GetStyle() & WS_CHILD) {
        return false;
      }
      // GetKeyState is negative while the key is held down, so Shift+Tab moves backwards.
      MoveFocus(GetKeyState(VK_SHIFT) < 0);
      return true;
    default:
      return false;
  }
}

void CDialog::FocusFirstTabStop() {
  std::vector<WindowRecord*> stops;
  if (WindowRecord* record = WindowTable::Find(m_hWnd)) {
    CollectTabStops(*record, stops);
  }
  if (!stops.empty()) {
    // The first stop's bound object takes the focus; with no stops, the focus stays where it is.
    stops.front()->object->SetFocus();
  }
}

void CDialog::MoveFocus(bool backwards) {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  if (!record) {
    return;
  }
  std::vector<WindowRecord*> stops;
  CollectTabStops(*record, stops);
  if (stops.empty()) {
    return;
  }
  const CWnd* focus = GetFocus();
  const std::size_t count = stops.size();
  // The focus is matched by handle; a focus outside the list, or no focus at all, counts as no
  // match.
  auto current = std::find_if(stops.begin(), stops.end(), [&](const WindowRecord* stop) {
    return focus && stop->handle == focus->m_hWnd;
  });
  // With no match, the start sits just before the first or just after the last stop. With three
  // stops, forward uses start 2 and moves to 0, and backward uses start 0 and moves to 2. With the
  // focus at index 1, backward gives (1 + 3 - 1) % 3 = 0.
  const std::size_t start = current == stops.end()
                                ? (backwards ? 0 : count - 1)
                                : static_cast<std::size_t>(current - stops.begin());
  const std::size_t next = backwards ? (start + count - 1) % count : (start + 1) % count;
  stops[next]->object->SetFocus();
}

}  // namespace framework
