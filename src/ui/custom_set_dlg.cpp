/*
 * Builds the skinned settings page and fills it from the saved settings and the game path in use.
 * OnCommand keeps the two close radios exclusive by hand. Clicks change only the controls. Nothing
 * is written until the owner calls SaveSettings, which stores the close choice, the ask flag and
 * the lower-cased game path.
 */
#include "ui/custom_set_dlg.h"

#include "framework/file_dialog.h"
#include "platform/code_page.h"
#include "settings/app_settings.h"
#include "settings/process_values.h"
#include "ui/settings_ids.h"
#include "ui/skinned_controls.h"

using namespace framework;
using namespace ui;
using settings::AppSettings;

namespace {

constexpr ARGB kHeadingColour = 0xFF2A3062;
constexpr COLORREF kSeparatorColour = 0xE7DFCE;
constexpr int kBrowseButtonImage = 153;
constexpr int kBrowseTitleString = 115;
constexpr int kBrowseFilterString = 116;

}  // namespace

CCustomSetDlg::CCustomSetDlg() : CSkinDialog(IDD) {}

void CCustomSetDlg::DoDataExchange(CDataExchange* exchange) {
  CSkinDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kGamePathEditId, m_editGamePath);
  DDX_Control(exchange, kBrowseButtonId, m_btnBrowse);
  DDX_Control(exchange, kNoAskCheckId, m_chkNoAsk);
  DDX_Control(exchange, kHideRadioId, m_radHide);
  DDX_Control(exchange, kExitRadioId, m_radExit);
}

bool CCustomSetDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  AddText(this, "游戏路径", kUiFontFamily, kHeadingColour, 9, false, 20, 17);
  AddText(this, "关闭设置", kUiFontFamily, kHeadingColour, 9, false, 20, 97);
  // These are one-pixel separators to the right of each heading, running from x 73 to 335.
  AddBorderRings({73, 22, 335, 23}, 0, 0, {kSeparatorColour});
  AddBorderRings({73, 102, 335, 103}, 0, 0, {kSeparatorColour});

  m_editGamePath.SetWindowPos(nullptr, 25, 55, 230, 18, SWP_NOZORDER);
  // The frame reaches 5 pixels left of, 6 above, 2 right of and 1 below the edit box.
  CRect frame;
  m_editGamePath.GetWindowRect(&frame);
  ScreenToClient(&frame);
  // With the edit box at 25,55 and 230 by 18, the frame spans from 20,49 to 257,74.
  frame = {frame.left - 5, frame.top - 6, frame.right + 2, frame.bottom + 1};
  AddBorderRings(frame, 2, 2, {0xD5C6AC, 0xFFFFFF});

  PlaceSkinButton(m_btnBrowse, kBrowseButtonImage, 266, 48);
  PlaceSkinButton(m_radHide, kRadioButtonImage, 21, 132);
  PlaceSkinButton(m_radExit, kRadioButtonImage, 21, 162);
  PlaceSkinButton(m_chkNoAsk, kCheckBoxImage, 21, 192);
  MoveCaptionToSkinText(m_btnBrowse, kHeadingColour, CaptionPlace::kCentred);
  MoveCaptionToSkinText(m_radHide, kBlack, CaptionPlace::kBesideBox);
  MoveCaptionToSkinText(m_radExit, kBlack, CaptionPlace::kBesideBox);
  MoveCaptionToSkinText(m_chkNoAsk, kBlack, CaptionPlace::kBesideBox);

  // The edit box shows the path in use in this process, not a fresh read of the saved setting.
  m_editGamePath.SetWindowText(settings::g_strGamePath);
  const bool exits = AppSettings::ReadSetting(settings::kCloseToExitKey, "") == settings::kTrueText;
  (exits ? m_radExit : m_radHide).SetCheck(BST_CHECKED);
  // Only the exact true text checks the box. Any other value, or none, leaves it unchecked.
  if (AppSettings::ReadSetting(settings::kCloseWithoutAskingKey, "") == settings::kTrueText) {
    m_chkNoAsk.SetCheck(BST_CHECKED);
  }
  return true;
}

void CCustomSetDlg::OnAfterDrawSkin(CDC& dc) {
  for (CSkinButtonEx* button : {&m_btnBrowse, &m_chkNoAsk, &m_radHide, &m_radExit}) {
    CSkinButtonEx::CaptureBackground(*button, dc);
  }
}

bool CCustomSetDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case IDOK:
      // Enter typed inside the page does nothing; only the window's OK saves.
      return true;
    case kBrowseButtonId:
      BrowseGamePath();
      return true;
    case kHideRadioId:
      // Unchecking the other radio keeps a single one checked. The choice is saved only by
      // SaveSettings.
      m_radExit.SetCheck(BST_UNCHECKED);
      return true;
    case kExitRadioId:
      m_radHide.SetCheck(BST_UNCHECKED);
      return true;
    // The click is handled here so it goes no further. Its state is read when saving.
    case kNoAskCheckId:
      return true;
    default:
      break;
  }
  return CSkinDialog::OnCommand(wParam, lParam);
}

void CCustomSetDlg::BrowseGamePath() {
  // The user must pick an existing file. On cancel the edit box keeps its text.
  CFileDialog dialog(true, "", "", OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_READONLY,
                     LoadStringResource(kBrowseFilterString), this);
  dialog.m_ofn.lpstrTitle = LoadStringResource(kBrowseTitleString);
  dialog.m_ofn.nFilterIndex = 1;
  dialog.m_ofn.nMaxFile = 260;
  if (dialog.DoModal() == IDOK) {
    m_editGamePath.SetWindowText(dialog.GetPathName());
  }
}

std::string CCustomSetDlg::GetGamePathToSave() const {
  return platform::ToLowerCodePage(m_editGamePath.GetWindowText());
}

void CCustomSetDlg::SaveSettings() {
  AppSettings::WriteSetting(settings::kCloseToExitKey, m_radExit.GetCheck() == BST_CHECKED
                                                           ? settings::kTrueText
                                                           : settings::kFalseText);
  AppSettings::WriteSetting(settings::kCloseWithoutAskingKey, m_chkNoAsk.GetCheck() == BST_CHECKED
                                                                  ? settings::kTrueText
                                                                  : settings::kFalseText);
  // The same lower-cased text is both stored and put in use, so the global and the setting match.
  const std::string gamePath = GetGamePathToSave();
  AppSettings::WriteSetting(settings::kGamePathKey, gamePath);
  // Later readers of g_strGamePath in this process see the new path without reading the setting
  // again.
  settings::g_strGamePath = gamePath;
}
