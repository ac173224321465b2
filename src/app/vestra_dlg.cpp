/*
 * The program's main window is a skinned dialog that lays out its pictures and four image buttons,
 * embeds a corner web page and the costume page, owns a tray icon with a two-item menu, and runs
 * the upgrade worker that posts to this window. OnInitDialog builds these in order and only then
 * publishes the native window id, so that a later start can ask for it to come forward. WindowProc
 * handles that show request and the about box. It also holds back a close that arrives while the
 * swap window is open and retries it by timer. The worker is stopped on WM_DESTROY and again in
 * the destructor.
 */
#include "app/vestra_dlg.h"

#include "bridge/web_dlg.h"

#include "framework/icons.h"
#include "framework/menu.h"
#include "framework/message_box.h"
#include "framework/window_state.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "settings/app_settings.h"
#include "settings/fallback_url.h"
#include "settings/game_location.h"
#include "settings/process_values.h"
#include "skin/tray_icon.h"
#include "support/split_string.h"
#include "ui/about_dlg.h"
#include "ui/close_setting_dlg.h"
#include "ui/set_dlg.h"
#include "upgrade/service_address.h"
#include "upgrade/service_names.h"
#include "upgrade/start_program.h"

using namespace framework;

namespace {

constexpr int kDragStripHeight = 90;
constexpr int kHeaderBandHeight = 103;
constexpr int kBackgroundImage = 131;
constexpr int kHeaderImage = 132;
constexpr int kCloseImage = 134;
constexpr int kMinimiseImage = 135;
constexpr int kSettingsImage = 146;
constexpr int kFooterImage = 148;
constexpr int kStartGameImage = 149;
constexpr int kFooterTop = 415;
constexpr int kAboutTextId = 101;
constexpr int kProgramNameTextId = 102;
constexpr const char* kTrayMenuText = "显示/隐藏|退出";
// How often a held close looks whether the progress window has ended.
constexpr UINT_PTR kHeldCloseTimer = 1;
constexpr UINT kHeldCloseInterval = 200;

// Keeps what follows the last slash or backslash; a path with neither comes back whole.
std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True only while settings::m_hSwapWnd is non-zero and still names a live window.
bool SwapWindowOpen() {
  const platform::WindowHandle swap = settings::m_hSwapWnd;
  return swap != 0 && platform::IsWindow(swap);
}

}  // namespace

CVestraDlg::CVestraDlg(CWnd* parent) : CSkinDialog(IDD, parent) {}

// StopWorker also runs on WM_DESTROY, so by this point it may be called a second time.
CVestraDlg::~CVestraDlg() {
  m_pTrayIcon.reset();
  m_pTrayMenu.reset();
  m_upgrade.StopWorker();
}

std::string CVestraDlg::PageAddress(const std::string& path) {
  const std::string service = upgrade::BuiltInServiceUrl();
  // Scheme, host and port: everything before the first single slash after "//".
  const std::size_t hostStart = service.find("//");
  const std::size_t pathStart =
      service.find('/', hostStart == std::string::npos ? 0 : hostStart + 2);
  return service.substr(0, pathStart) + path;
}

void CVestraDlg::DoDataExchange(CDataExchange* exchange) {
  CSkinDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kMinimiseButtonId, m_btnMin);
  DDX_Control(exchange, kCloseButtonId, m_btnClose);
  DDX_Control(exchange, kSettingsButtonId, m_btnSet);
  DDX_Control(exchange, kStartGameButtonId, m_btnStartGame);
}

bool CVestraDlg::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // The about entry is added only when kAboutTextId loads; WindowProc turns its IDM_ABOUTBOX
  // command into the about box.
  if (CMenu* systemMenu = GetSystemMenu()) {
    const std::string about = LoadStringResource(kAboutTextId);
    if (!about.empty()) {
      systemMenu->AppendMenu(MF_SEPARATOR);
      systemMenu->AppendMenu(MF_STRING, IDM_ABOUTBOX, about);
    }
  }
  SetIcon(kProgramIconId);
  settings::LoadFallbackDownloadUrl();
  settings::LoadGamePath();
  LayOutSurface();
  CreatePages();
  CreateTrayIcon();

  // The worker starts only once m_hWnd exists, because it posts to this window.
  m_upgrade.Init(m_hWnd, std::string(upgrade::kProgramName),
                 std::string(upgrade::kProgramServiceKey),
                 FileNameOf(platform::GetProgramFileName()), "");
  m_upgrade.StartWorker(0);
  SetMainWnd(this);
  // Publishing comes last, after the pages, the tray icon and the worker exist.
  if (publishWindow) {
    publishWindow(GetNativeWindowId(*this));
  }
  return true;
}

void CVestraDlg::LayOutSurface() {
  SetCaptionHeight(kDragStripHeight);
  // The hosted-launch flag set during start-up chooses the other window height.
  SetWindowPos(nullptr, 0, 0, kWidth, settings::g_bHostedLaunch ? kHostedHeight : kHeight,
               SWP_NOMOVE | SWP_NOZORDER);
  AddSliceImage(kBackgroundImage, "PNG", true, 0, 0, {kHeaderBandHeight, -1, -1, -1}, {});
  AddPlacedImage(kHeaderImage, "PNG", 0, 0, 0);
  AddPlacedImage(kFooterImage, "PNG", 0, kFooterTop, 0);
  SetWindowText(LoadStringResource(kProgramNameTextId));
  const struct {
    CSkinButtonEx& button;
    int image;
    int x;
    int y;
  } buttons[] = {{m_btnClose, kCloseImage, 789, 2},
                 {m_btnMin, kMinimiseImage, 757, 2},
                 {m_btnSet, kSettingsImage, 727, 2},
                 {m_btnStartGame, kStartGameImage, 694, 426}};
  for (const auto& placed : buttons) {
    placed.button.SetImageStrip(placed.image, "PNG", 4, true, false, false, 0, -1);
    placed.button.SetWindowPos(nullptr, placed.x, placed.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The caption is emptied so only the image strip shows.
    placed.button.SetWindowText("");
  }
}

void CVestraDlg::CreatePages() {
  // The template holds a placeholder where the corner page goes.
  if (CWnd* placeholder = GetDlgItem(kCornerPageId)) {
    // The placeholder is removed first so that the explorer control can take the same id,
    // kCornerPageId.
    placeholder->DestroyWindow();
  }
  if (m_explorer.Create({0, 0, 1, 1}, this, kCornerPageId, "")) {
    m_explorer.Navigate(PageAddress(kCornerPagePath));
  }
  m_pWebDlg = std::make_unique<CWebDlg>(PageAddress(kCostumePagePath), this);
  // The page is placed and shown only when its dialog is created, but m_pWebDlg stays set either
  // way, and the test button relies on that.
  if (m_pWebDlg->Create(CWebDlg::IDD, this)) {
    m_pWebDlg->SetWindowPos(nullptr, kCostumePageRect.left, kCostumePageRect.top,
                            kCostumePageRect.Width(), kCostumePageRect.Height(), SWP_NOZORDER);
    m_pWebDlg->ShowWindow(SW_SHOW);
  }
}

void CVestraDlg::CreateTrayIcon() {
  m_pTrayMenu = std::make_unique<CMenu>();
  m_pTrayMenu->CreatePopupMenu();
  std::vector<std::string> items;
  support::SplitString(kTrayMenuText, '|', items);
  // Both items are added only when the text splits into exactly two parts; otherwise the tray menu
  // stays empty.
  if (items.size() == 2) {
    m_pTrayMenu->AppendMenu(MF_STRING, ID_TRAY_SHOWHIDE, items[0]);
    m_pTrayMenu->AppendMenu(MF_STRING, ID_TRAY_EXIT, items[1]);
  }
  m_pTrayIcon = std::make_unique<CTrayIcon>(LoadStringResource(kProgramNameTextId));
  m_pTrayIcon->SetOwner(&CVestraDlg::OnTrayNotify, this);
}

void CVestraDlg::OnTrayNotify(CTrayIcon*, UINT mouseMessage, void* context) {
  // context is the dialog passed to SetOwner; notifications that arrive after its window is gone
  // are dropped.
  auto* main = static_cast<CVestraDlg*>(context);
  if (main->m_hWnd == 0) {
    return;
  }
  if (mouseMessage == WM_LBUTTONDOWN) {
    main->ToggleMainWindow();
  } else if (mouseMessage == WM_RBUTTONDOWN && main->m_pTrayMenu) {
    const CPoint cursor = CWnd::GetCursorPos();
    // Bringing a hidden window forward would show it; the menu alone comes up then.
    if (main->IsWindowVisible()) {
      main->SetForegroundWindow();
    }
    // Owned by this dialog, so a picked item arrives in OnCommand as ID_TRAY_SHOWHIDE or
    // ID_TRAY_EXIT.
    main->m_pTrayMenu->TrackPopupMenu(0, cursor.x, cursor.y, main);
  }
}

void CVestraDlg::OnAfterDrawSkin(CDC& dc) {
  // The start-game button sits on the footer picture, which its own strip covers.
  for (CSkinButtonEx* button : {&m_btnMin, &m_btnClose, &m_btnSet}) {
    CSkinButtonEx::CaptureBackground(*button, dc);
  }
}

bool CVestraDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kCloseButtonId:
      CloseToTrayOrExit();
      return true;
    case kMinimiseButtonId:
      ShowWindow(SW_MINIMIZE);
      return true;
    case kSettingsButtonId: {
      CSetDlg settingsWindow(this);
      settingsWindow.DoModal();
      return true;
    }
    case kStartGameButtonId:
      StartGame();
      return true;
    case kTestButtonId:
      // The hidden test button: the page's report of the swaps in force.
      if (m_pWebDlg) {
        MessageBox(this, m_pWebDlg->getCurrentClothes(), LoadStringResource(kProgramNameTextId));
      }
      return true;
    case ID_TRAY_SHOWHIDE:
      ToggleMainWindow();
      return true;
    case ID_TRAY_EXIT:
      // Exit goes through WM_CLOSE so that the held-close check in WindowProc still applies.
      PostMessage(WM_CLOSE, 0, 0);
      return true;
    default:
      break;
  }
  return CSkinDialog::OnCommand(wParam, lParam);
}

LRESULT CVestraDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // The system uses the low four bits of a WM_SYSCOMMAND word parameter, so they are masked off
  // before comparing.
  if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg about(this);
    about.DoModal();
    return 0;
  }
  if (message == ShowRequestMessage()) {
    ShowInFront();
    return 0;
  }
  if (message == WM_CLOSE && HoldCloseWhileSwapping()) {
    return 0;
  }
  if (message == WM_TIMER && wParam == kHeldCloseTimer) {
    if (!SwapWindowOpen()) {
      KillTimer(kHeldCloseTimer);
      m_closeHeld = false;
      // The re-posted close carries word parameter 1 and passes the held check again, so a swap
      // window opened in the meantime holds it once more.
      PostMessage(WM_CLOSE, 1, 0);
    }
    return 0;
  }
  if (message == WM_DESTROY) {
    // The worker posts to this window; it must not outlive it.
    m_upgrade.StopWorker();
  }
  return CSkinDialog::WindowProc(message, wParam, lParam);
}

bool CVestraDlg::HoldCloseWhileSwapping() {
  if (!SwapWindowOpen()) {
    return false;
  }
  // Repeated closes while one is held do not start a second timer.
  if (!m_closeHeld) {
    m_closeHeld = true;
    SetTimer(kHeldCloseTimer, kHeldCloseInterval);
  }
  return true;
}

void CVestraDlg::ShowInFront() {
  ShowWindow(SW_SHOW);
  // SW_SHOWNORMAL also restores a minimised window to its normal size.
  ShowWindow(SW_SHOWNORMAL);
  BringWindowToFront(*this);
}

void CVestraDlg::ToggleMainWindow() {
  // Hiding always follows minimising here, so a window hidden this way is still iconic and the
  // next toggle shows it.
  if (IsIconic()) {
    ShowInFront();
  } else {
    ShowWindow(SW_MINIMIZE);
    ShowWindow(SW_HIDE);
  }
}

void CVestraDlg::CloseToTrayOrExit() {
  // Unless the close-without-asking setting reads kTrueText (a missing setting reads as ""), the
  // prompt is shown on every close and only offers hiding.
  if (settings::AppSettings::ReadSetting(settings::kCloseWithoutAskingKey, "") !=
      settings::kTrueText) {
    CCloseSettingDlg prompt(this);
    prompt.hideMainWindow = [this] { HideToTrayOrMinimise(); };
    prompt.DoModal();
    return;
  }
  if (settings::AppSettings::ReadSetting(settings::kCloseToExitKey, "") == settings::kTrueText) {
    // Ends the modal loop, and CVestraApp::InitInstance then continues past DoModal.
    EndDialog(IDCANCEL);
  } else {
    HideToTrayOrMinimise();
  }
}

void CVestraDlg::HideToTrayOrMinimise() {
  ShowWindow(SW_MINIMIZE);
  // The window is hidden only when the tray icon is embedded, so that the icon is there to bring
  // it back.
  if (m_pTrayIcon && m_pTrayIcon->IsEmbedded()) {
    ShowWindow(SW_HIDE);
  }
}

void CVestraDlg::StartGame() {
  // When the path is missing, the settings window opens instead, and the game is not started on
  // this click even if a path is chosen there.
  if (!platform::PathExists(settings::g_strGamePath)) {
    MessageBox(this, kGamePathMissingMessage, LoadStringResource(kProgramNameTextId));
    CSetDlg settingsWindow(this);
    settingsWindow.DoModal();
    return;
  }
  platform::ProcessHandle launcher;
  if (upgrade::StartProgram(settings::g_strGamePath, "", launcher)) {
    // The handle is let go at once; the game runs on its own and is not waited for.
    launcher.Close();
  }
}
