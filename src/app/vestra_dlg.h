#pragma once

#include <functional>
#include <memory>
#include <string>

#include "framework/menu.h"
#include "framework/web_view.h"
#include "skin/skin_button_ex.h"
#include "skin/skin_dialog.h"
#include "upgrade/tool_upgrade.h"

// The program's main window: the skinned surface with its four buttons and the costume page,
// the system menu's about item, and the upgrade controller with its background check. When it
// ends, the program ends.
class CTrayIcon;
class CWebDlg;

class CVestraDlg : public CSkinDialog {
 public:
  static constexpr int IDD = 102;
  static constexpr int IDM_ABOUTBOX = 16;
  static constexpr int kCloseButtonId = 1000;
  static constexpr int kMinimiseButtonId = 1002;
  static constexpr int kCornerPageId = 1004;
  static constexpr int kSettingsButtonId = 1005;
  static constexpr int kStartGameButtonId = 1011;
  static constexpr int kTestButtonId = 1017;
  static constexpr int ID_TRAY_SHOWHIDE = 32773;
  static constexpr int ID_TRAY_EXIT = 32774;
  static constexpr int kWidth = 821;
  static constexpr int kHeight = 478;
  static constexpr int kHostedHeight = 417;
  static constexpr const char* kGamePathMissingMessage = "请设置正确的游戏路径!";
  static constexpr const char* kCostumePagePath = "/Clothes/ClothesChange.aspx";
  static constexpr const char* kCornerPagePath = "/oempage/gg/topright/Vestra.shtml";
  static constexpr framework::CRect kCostumePageRect{2, 91, 2 + 817, 91 + 323};

  // The address of a page of the maker's web server: the version service's host.
  static std::string PageAddress(const std::string& path);

  explicit CVestraDlg(framework::CWnd* parent = nullptr);
  ~CVestraDlg() override;

  // Given this window's native id once it exists, so that a later start can ask it to show
  // itself.
  std::function<void(uint32_t nativeId)> publishWindow;

  CSkinButtonEx m_btnMin;
  CSkinButtonEx m_btnClose;
  CSkinButtonEx m_btnSet;
  // The costume page child; made at initialisation.
  std::unique_ptr<CWebDlg> m_pWebDlg;
  // The 1 x 1 corner page: loaded, never visibly shown.
  framework::CWebView m_explorer;
  CSkinButtonEx m_btnStartGame;
  // The notification-area icon and its menu; made at initialisation.
  std::unique_ptr<CTrayIcon> m_pTrayIcon;
  std::unique_ptr<framework::CMenu> m_pTrayMenu;
  upgrade::CToolUpgrade m_upgrade;

  bool OnInitDialog() override;
  void DoDataExchange(framework::CDataExchange* exchange) override;
  bool OnCommand(framework::WPARAM wParam, framework::LPARAM lParam) override;
  framework::LRESULT WindowProc(framework::UINT message, framework::WPARAM wParam,
                                framework::LPARAM lParam) override;
  void OnAfterDrawSkin(framework::CDC& dc) override;

  // The icon's mouse messages: a left press shows or hides the window, a right press opens the
  // menu at the pointer.
  static void OnTrayNotify(CTrayIcon* icon, framework::UINT mouseMessage, void* context);

  // Shows a minimised or hidden window, restored and in front; hides a shown one.
  void ToggleMainWindow();
  // The close button: the close prompt until the user chose not to be asked, then exit or hide.
  void CloseToTrayOrExit();
  // Hides the window to the notification area when an icon there can bring it back, else
  // minimises it.
  void HideToTrayOrMinimise();
  // The start-game button: starts the game's launcher, or asks for the game location.
  void StartGame();

 private:
  void LayOutSurface();
  void CreatePages();
  void CreateTrayIcon();
  void ShowInFront();
  // A close that must wait until the progress window has ended, so that the process never ends
  // under a swap.
  bool HoldCloseWhileSwapping();

  bool m_closeHeld = false;
};
