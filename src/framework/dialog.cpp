#include "framework/dialog.h"

#include "framework/controls.h"
#include "framework/text_encoding.h"
#include "framework/window_table.h"

namespace framework {
namespace {

bool IsPushLike(const WindowRecord& record) {
  const uint32_t type = record.style & BS_TYPEMASK;
  return record.kind == WindowKind::Button &&
         (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_OWNERDRAW);
}

}  // namespace

int DialogUnitsToPixelsX(int units) { return (units * 6 + 2) / 4; }
int DialogUnitsToPixelsY(int units) { return (units * 13 + 4) / 8; }

void DDX_Control(CDataExchange* exchange, int id, CWnd& control) {
  if (control.m_hWnd == 0) {
    control.SubclassDlgItem(id, exchange->m_pDlgWnd);
  }
}

void DDX_Text(CDataExchange* exchange, int id, std::string& value) {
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
    value = static_cast<int>(control->SendMessage(BM_GETCHECK));
  } else {
    control->SendMessage(BM_SETCHECK, static_cast<WPARAM>(value));
  }
}

std::string LoadStringResource(int id) {
  const char* text = resources::FindString(id);
  return text ? FromUtf8(text) : std::string();
}

CDialog::CDialog(int templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {
  m_lpDialogTemplate = resources::FindDialogTemplate(templateId);
}

CDialog::~CDialog() {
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
  if (!m_lpDialogTemplate || m_hWnd != 0 || !InitFramework()) {
    return false;
  }
  const resources::DialogTemplate& form = *m_lpDialogTemplate;
  const int width = DialogUnitsToPixelsX(form.cx);
  const int height = DialogUnitsToPixelsY(form.cy);
  const bool child = (form.style & WS_CHILD) != 0;
  WindowRecord* parentRecord = parent ? WindowTable::Find(parent->m_hWnd) : nullptr;
  CRect rect{0, 0, width, height};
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
  WindowRecord* record =
      WindowTable::Create(WindowKind::Dialog, FromUtf8(form.caption ? form.caption : ""),
                          form.style & ~WS_VISIBLE, rect, child ? parentRecord : nullptr, 0);
  if (!record) {
    return false;
  }
  WindowTable::Bind(*record, this);
  if (!child && parentRecord && parentRecord->outer != parentRecord->surface) {
    gtk_window_set_transient_for(GTK_WINDOW(record->outer), GTK_WINDOW(parentRecord->outer));
  }
  for (const resources::ControlTemplate& control : form.controls) {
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
    controlRecord->defaultObject = MakeDefaultObject(kind);
    WindowTable::Bind(*controlRecord, controlRecord->defaultObject.get());
  }
  return true;
}

INT_PTR CDialog::DoModal() {
  if (!CreateFromTemplate(m_pParentWnd)) {
    return -1;
  }
  m_ended = false;
  m_result = -1;
  WindowRecord* record = WindowTable::Find(m_hWnd);
  gtk_window_set_modal(GTK_WINDOW(record->outer), TRUE);
  SendMessage(WM_INITDIALOG);
  if (!m_ended && WindowTable::Find(m_hWnd)) {
    ShowWindow(SW_SHOW);
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    m_loop = loop;
    g_main_loop_run(loop);
    m_loop = nullptr;
    g_main_loop_unref(loop);
  }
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
  SendMessage(WM_INITDIALOG);
  if (m_hWnd != 0 && (dialogTemplate->style & WS_VISIBLE)) {
    ShowWindow(SW_SHOW);
  }
  return m_hWnd != 0;
}

void CDialog::EndDialog(int result) {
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
    if (OnInitDialog()) {
      MoveFocus(false);
    }
    return 1;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

bool CDialog::OnCommand(WPARAM wParam, LPARAM) {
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
  switch (message.wParam) {
    case VK_RETURN: {
      // The focused push button, else the default push button, else OK.
      int id = IDOK;
      CWnd* focus = GetFocus();
      WindowRecord* focusRecord = focus ? WindowTable::Find(focus->m_hWnd) : nullptr;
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
      if (button && !button->IsWindowEnabled()) {
        return true;
      }
      SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED),
                  static_cast<LPARAM>(button ? button->m_hWnd : 0));
      return true;
    }
    case VK_ESCAPE:
      SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return true;
    case VK_TAB:
      MoveFocus(false);
      return true;
    default:
      return false;
  }
}

void CDialog::MoveFocus(bool backwards) {
  WindowRecord* record = WindowTable::Find(m_hWnd);
  if (!record || record->children.empty()) {
    return;
  }
  const std::vector<HWND>& children = record->children;
  const CWnd* focus = GetFocus();
  auto current = std::find(children.begin(), children.end(), focus ? focus->m_hWnd : 0);
  const std::size_t count = children.size();
  std::size_t start = current == children.end()
                          ? (backwards ? 0 : count - 1)
                          : static_cast<std::size_t>(current - children.begin());
  for (std::size_t step = 1; step <= count; ++step) {
    const std::size_t index = backwards ? (start + count - step) % count : (start + step) % count;
    WindowRecord* child = WindowTable::Find(children[index]);
    if (child && child->visible && child->enabled && (child->style & WS_TABSTOP) && child->object) {
      child->object->SetFocus();
      return;
    }
  }
}

}  // namespace framework
