#include "framework/message_box.h"

#include "framework/text_encoding.h"
#include "framework/window_table.h"

namespace framework {
namespace {

HWND g_mainWindow = 0;

}  // namespace

int MessageBox(CWnd* owner, const std::string& text, const std::string& caption, UINT type) {
  if (!InitFramework()) {
    return IDCANCEL;
  }
  // Like a modal dialog, a box without an owner stays above the main window.
  if (!owner) {
    owner = GetMainWnd();
  }
  WindowRecord* ownerRecord = owner ? WindowTable::Find(owner->m_hWnd) : nullptr;
  GtkWindow* parent = nullptr;
  if (ownerRecord) {
    CWnd* top = owner->GetTopLevelParent();
    WindowRecord* topRecord = top ? WindowTable::Find(top->m_hWnd) : nullptr;
    if (topRecord && topRecord->outer != topRecord->surface) {
      parent = GTK_WINDOW(topRecord->outer);
    }
  }
  const std::string message = ToUtf8(text);
  GtkWidget* dialog = gtk_message_dialog_new(
      parent, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
      (type & 0xF) == MB_OKCANCEL ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", message.c_str());
  const std::string title = ToUtf8(caption);
  gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  // The nested loop of gtk_dialog_run keeps draining window messages like any modal loop.
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return response == GTK_RESPONSE_OK ? IDOK : IDCANCEL;
}

CWnd* GetMainWnd() { return CWnd::FromHandle(g_mainWindow); }

void SetMainWnd(CWnd* window) { g_mainWindow = window ? window->m_hWnd : 0; }

}  // namespace framework
