#pragma once

#include <string>

#include "framework/wnd.h"
#include "resource_table.h"

namespace framework {

class CDataExchange {
 public:
  CDataExchange(CWnd* dialog, bool saveAndValidate)
      : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
  bool m_bSaveAndValidate;
  CWnd* m_pDlgWnd;
};

// Binds a member object to the control with that id (once).
void DDX_Control(CDataExchange* exchange, int id, CWnd& control);
void DDX_Text(CDataExchange* exchange, int id, std::string& value);
void DDX_Check(CDataExchange* exchange, int id, int& value);

// Pixels of dialog units for the dialog font the templates are laid out in.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);

// A dialog built from a template (our CDialog): DoModal runs a nested main loop until
// EndDialog; Create makes a modeless or child dialog. Enter, Escape and Tab get the usual
// dialog handling in PreTranslateMessage; WM_CLOSE ends the dialog as Cancel does.
class CDialog : public CWnd {
 public:
  explicit CDialog(int templateId = 0, CWnd* parent = nullptr);
  ~CDialog() override;

  // Uses a template held by the caller (it must outlive the dialog's window).
  void InitModalIndirect(const resources::DialogTemplate* dialogTemplate, CWnd* parent = nullptr);
  // The dialog result, or -1 when the window cannot be created.
  virtual INT_PTR DoModal();
  bool Create(int templateId, CWnd* parent = nullptr);
  bool CreateIndirect(const resources::DialogTemplate* dialogTemplate, CWnd* parent = nullptr);
  void EndDialog(int result);
  bool IsModalLoopRunning() const { return m_loop != nullptr; }
  // EndDialog was called since the dialog was created or its modal run began.
  bool HasEnded() const { return m_ended; }

  virtual bool OnInitDialog();
  virtual void DoDataExchange(CDataExchange* exchange);
  bool UpdateData(bool saveAndValidate = true);
  virtual void OnOK();
  virtual void OnCancel();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  bool PreTranslateMessage(MSG& message) override;
  bool OnCommand(WPARAM wParam, LPARAM lParam) override;

 protected:
  int m_nIDTemplate;
  const resources::DialogTemplate* m_lpDialogTemplate = nullptr;
  CWnd* m_pParentWnd;

 private:
  bool CreateFromTemplate(CWnd* parent);
  void MoveFocus(bool backwards);
  void FocusFirstTabStop();

  void* m_loop = nullptr;  // the running GMainLoop
  bool m_ended = false;
  int m_result = -1;
};

// A string-table entry in the system code page; empty when absent.
std::string LoadStringResource(int id);

}  // namespace framework
