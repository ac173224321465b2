/*
 * Builds the program's skinned message box. The constructor keeps the text, and DoDataExchange
 * binds the OK and close buttons. OnInitDialog then sizes the window, places both buttons and
 * draws the title and the message as skinned text, with the message laid out near-aligned inside
 * kMessageBox.
 */
#include "ui/message_dlg.h"

#include "ui/skinned_controls.h"

using namespace framework;
using namespace ui;

namespace {

constexpr int kCloseId = 1011;
constexpr ARGB kMessageColour = 0xFF11427C;

}  // namespace

CMessageDlg::CMessageDlg(const std::string& message, CWnd* parent)
    : CSkinDialog(IDD, parent), m_strMessage(message) {}

void CMessageDlg::DoDataExchange(CDataExchange* exchange) {
  CSkinDialog::DoDataExchange(exchange);
  DDX_Control(exchange, IDOK, m_btnOK);
  DDX_Control(exchange, kCloseId, m_btnClose);
}

bool CMessageDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetUpPopupWindow(*this, 434, 226);

  PlaceSkinButton(m_btnClose, kCloseButtonImage, 404, 3);
  // The close button shows only its artwork, so its caption is cleared instead of being moved into
  // skinned text like OK's.
  m_btnClose.SetWindowText("");
  PlaceSkinButton(m_btnOK, kPushButtonImage, 344, 191);
  AddText(this, "提示", kUiFontFamily, kTitleColour, 10, false, 10, 10);
  MoveCaptionToSkinText(m_btnOK, kPushCaptionColour, CaptionPlace::kCentred);

  RemoveTextRuns(static_cast<float>(kMessageBox.left), static_cast<float>(kMessageBox.top));
  SkinTextStyle message;
  message.text = m_strMessage;
  message.fontFamily = kUiFontFamily;
  message.size = 11;
  message.textColour = kMessageColour;
  message.x = static_cast<float>(kMessageBox.left);
  message.y = static_cast<float>(kMessageBox.top);
  message.width = static_cast<float>(kMessageBox.Width());
  message.height = static_cast<float>(kMessageBox.Height());
  message.alignment = kAlignHorizontalNear | kAlignVerticalNear;
  SetTextRuns({message});
  return true;
}

bool CMessageDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The close button posts WM_CLOSE, so the window is closed by its normal close handling after
  // this command returns rather than ended here.
  if (LOWORD(wParam) == kCloseId) {
    PostMessage(WM_CLOSE);
    return true;
  }
  return CSkinDialog::OnCommand(wParam, lParam);
}
