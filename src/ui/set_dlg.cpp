/*
 * Runs the settings window, which holds the CCustomSetDlg page as a child at a fixed spot beside
 * the page selector and skins its four buttons. OnCommand routes their commands: OK goes through
 * SaveAndClose, Cancel ends the window with IDCANCEL and the close button posts WM_CLOSE.
 * SaveAndClose refuses a game path too long for Config.ini and otherwise saves the page, then ends
 * the window with IDOK.
 */
#include "ui/set_dlg.h"

#include "settings/app_settings.h"
#include "ui/message_dlg.h"
#include "ui/settings_ids.h"
#include "ui/skinned_controls.h"

using namespace framework;
using namespace ui;

namespace {

constexpr int kPageSelectorImage = 147;
constexpr int kTitleString = 114;

}  // namespace

CSetDlg::CSetDlg(CWnd* parent) : CSkinDialog(IDD, parent) {}

void CSetDlg::DoDataExchange(CDataExchange* exchange) {
  CSkinDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kPageSelectorId, m_btnBasic);
  DDX_Control(exchange, kCloseButtonId, m_btnClose);
  DDX_Control(exchange, IDOK, m_btnOK);
  DDX_Control(exchange, IDCANCEL, m_btnCancel);
}

bool CSetDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // The page is created and shown at (118, 34), 355 by 227 pixels, before the window itself is
  // resized.
  m_page.Create(CCustomSetDlg::IDD, this);
  m_page.SetWindowPos(nullptr, 118, 34, 355, 227, SWP_NOZORDER | SWP_SHOWWINDOW);
  SetUpPopupWindow(*this, 475, 303);
  // The only page selector stays checked; OnCommand swallows its command, so clicking it changes
  // nothing.
  m_btnBasic.SetCheck(BST_CHECKED);

  PlaceSkinButton(m_btnBasic, kPageSelectorImage, 1, 34);
  PlaceSkinButton(m_btnClose, kCloseButtonImage, 445, 7);
  PlaceSkinButton(m_btnOK, kPushButtonImage, 305, 268);
  PlaceSkinButton(m_btnCancel, kPushButtonImage, 385, 268);
  AddText(this, LoadStringResource(kTitleString), kUiFontFamily, kTitleColour, 10, false, 10, 10);
  MoveCaptionToSkinText(m_btnOK, kPushCaptionColour, CaptionPlace::kCentred);
  MoveCaptionToSkinText(m_btnCancel, kPushCaptionColour, CaptionPlace::kCentred);
  MoveCaptionToSkinText(m_btnBasic, kBlack, CaptionPlace::kCentred, true);
  m_btnClose.SetWindowText("");
  return true;
}

void CSetDlg::OnAfterDrawSkin(CDC& dc) {
  // After each skin paint, every one of the four buttons is handed the freshly drawn dc through
  // CaptureBackground.
  for (CSkinButtonEx* button : {&m_btnBasic, &m_btnClose, &m_btnOK, &m_btnCancel}) {
    CSkinButtonEx::CaptureBackground(*button, dc);
  }
}

bool CSetDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kPageSelectorId:
      return true;
    case IDOK:
      SaveAndClose();
      return true;
    case IDCANCEL:
      EndDialog(IDCANCEL);
      return true;
    case kCloseButtonId:
      PostMessage(WM_CLOSE);
      return true;
    default:
      break;
  }
  return CSkinDialog::OnCommand(wParam, lParam);
}

// Because the check is >=, a path whose length reaches kSettingBufferSize is refused: with a
// 260-byte buffer, 259 bytes pass and 260 do not.
void CSetDlg::SaveAndClose() {
  // Config.ini gives a value back through a 260-byte buffer: a longer location would come back
  // cut, so it is refused rather than saved.
  if (m_page.GetGamePathToSave().size() >= settings::kSettingBufferSize) {
    // The prompt is modal, and the window stays open with nothing saved, so the path can be
    // corrected.
    CMessageDlg(kGamePathTooLongMessage, this).DoModal();
    return;
  }
  // The page is saved only once the length check has passed.
  m_page.SaveSettings();
  EndDialog(IDOK);
}
