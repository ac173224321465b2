/*
 * Builds the skinned close prompt, shows the saved close choice and saves each click at once. On
 * OK it closes or hides the main window as saved. OnCommand keeps the two radio buttons exclusive
 * by hand.
 */
#include "ui/close_setting_dlg.h"

#include "framework/message_box.h"
#include "settings/app_settings.h"
#include "ui/settings_ids.h"
#include "ui/skinned_controls.h"

using namespace framework;
using namespace ui;
using settings::AppSettings;

CCloseSettingDlg::CCloseSettingDlg(CWnd* parent) : CSkinDialog(IDD, parent) {}

void CCloseSettingDlg::DoDataExchange(CDataExchange* exchange) {
  CSkinDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kCloseButtonId, m_btnClose);
  DDX_Control(exchange, kNoAskCheckId, m_chkNoAsk);
  DDX_Control(exchange, IDOK, m_btnOK);
  DDX_Control(exchange, kHideRadioId, m_radHide);
  DDX_Control(exchange, kExitRadioId, m_radExit);
}

bool CCloseSettingDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetUpPopupWindow(*this, 327, 202);
  AddText(this, LoadStringResource(117), kUiFontFamily, kTitleColour, 9, false, 10, 10);
  AddText(this, LoadStringResource(118), kUiFontFamily, 0xFF0F417C, 9, false, 30, 44);

  PlaceSkinButton(m_btnClose, kCloseButtonImage, 297, 7);
  m_btnClose.SetWindowText("");
  PlaceSkinButton(m_radHide, kRadioButtonImage, 30, 70);
  PlaceSkinButton(m_radExit, kRadioButtonImage, 30, 100);
  PlaceSkinButton(m_chkNoAsk, kCheckBoxImage, 30, 130);
  PlaceSkinButton(m_btnOK, kPushButtonImage, 240, 167);
  MoveCaptionToSkinText(m_radHide, kBlack, CaptionPlace::kBesideBox);
  MoveCaptionToSkinText(m_radExit, kBlack, CaptionPlace::kBesideBox);
  MoveCaptionToSkinText(m_chkNoAsk, kBlack, CaptionPlace::kBesideBox);
  MoveCaptionToSkinText(m_btnOK, kPushCaptionColour, CaptionPlace::kCentred);

  // Only the exact true text selects exit. A missing setting reads as empty and selects hide.
  const bool exits = AppSettings::ReadSetting(settings::kCloseToExitKey, "") == settings::kTrueText;
  (exits ? m_radExit : m_radHide).SetCheck(BST_CHECKED);
  return true;
}

void CCloseSettingDlg::OnAfterDrawSkin(CDC& dc) {
  // This runs after the skin is drawn, so each button captures the finished background.
  for (CSkinButtonEx* button : {&m_btnClose, &m_chkNoAsk, &m_btnOK, &m_radHide, &m_radExit}) {
    CSkinButtonEx::CaptureBackground(*button, dc);
  }
}

bool CCloseSettingDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    // Each radio click saves the choice and unchecks the other radio, so the pair acts as one
    // group.
    case kHideRadioId:
      AppSettings::WriteSetting(settings::kCloseToExitKey, settings::kFalseText);
      m_radExit.SetCheck(BST_UNCHECKED);
      return true;
    case kExitRadioId:
      AppSettings::WriteSetting(settings::kCloseToExitKey, settings::kTrueText);
      m_radHide.SetCheck(BST_UNCHECKED);
      return true;
    case kNoAskCheckId:
      AppSettings::WriteSetting(
          settings::kCloseWithoutAskingKey,
          m_chkNoAsk.GetCheck() == BST_CHECKED ? settings::kTrueText : settings::kFalseText);
      return true;
    // The close button only closes the prompt. The choices clicked so far are already saved.
    case kCloseButtonId:
      PostMessage(WM_CLOSE);
      return true;
    case IDOK:
      CarryOutCloseChoice();
      return true;
    default:
      break;
  }
  return CSkinDialog::OnCommand(wParam, lParam);
}

void CCloseSettingDlg::CarryOutCloseChoice() {
  // The saved setting is read instead of the radios. Every radio click saves at once, so the two
  // agree.
  const bool exits = AppSettings::ReadSetting(settings::kCloseToExitKey, "") == settings::kTrueText;
  // The close is posted, so the prompt closes only after this handler returns.
  PostMessage(WM_CLOSE);
  CWnd* main = GetMainWnd();
  if (!main) {
    return;
  }
  if (exits) {
    main->PostMessage(WM_CLOSE);
  } else if (hideMainWindow) {
    hideMainWindow();
  } else {
    main->ShowWindow(SW_MINIMIZE);
    main->ShowWindow(SW_HIDE);
  }
}
