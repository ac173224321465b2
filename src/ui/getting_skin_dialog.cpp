/*
 * Shows the progress of the pack list update that engine::ListUpdateWorker runs on a worker
 * thread. OnInitDialog registers the window in settings::m_hListUpdateWnd and starts the worker
 * with the window handle. The engine's status, download-progress and end messages arrive through
 * WindowProc and move the bar and texts. The end message closes the dialog at once or after a
 * delay set by a timer. Cancelling stops a worker that is still running, and the registration is
 * cleared so nothing reports to a destroyed window.
 */
#include "ui/getting_skin_dialog.h"

#include <cstdio>

#include "engine/cloth_manager.h"
#include "engine/list_update_worker.h"
#include "net/http_download.h"
#include "settings/process_values.h"
#include "ui/skinned_controls.h"

using namespace framework;

namespace {

constexpr int kWidth = 384;
constexpr int kHeight = 188;
constexpr int kCaptionHeight = 30;
constexpr int kBackgroundImage = 139;
constexpr int kBandImage = 138;
constexpr int kCloseImage = 140;
constexpr int kMinimiseImage = 141;
constexpr int kTitleString = 104;
constexpr int kTitleFontString = 103;
constexpr ARGB kTitleColour = 0xFEFEFEFE;
constexpr UINT_PTR kCloseTimerId = 0;

// The status line's text for a phase of the pack update; empty for any other value.
std::string PhaseText(int phase) {
  switch (phase) {
    case 1:
      return LoadStringResource(105);
    case 2:
      return LoadStringResource(142);
    case 3:
      return LoadStringResource(106);
    default:
      return {};
  }
}

}  // namespace

CGettingSKinDialog::CGettingSKinDialog(CWnd* parent) : CSkinDialog(IDD, parent) {}

CGettingSKinDialog::~CGettingSKinDialog() {
  // The window is unregistered before the worker is waited for. StopWorker does nothing if
  // OnCancel already stopped it.
  settings::m_hListUpdateWnd = 0;
  StopWorker();
}

void CGettingSKinDialog::DoDataExchange(CDataExchange* exchange) {
  CSkinDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kProgressId, m_progress);
  DDX_Control(exchange, kCloseId, m_closeButton);
  DDX_Control(exchange, kMinimiseId, m_minimiseButton);
  DDX_Control(exchange, kPictureId, m_picture);
}

bool CGettingSKinDialog::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  // The system caption is removed, and SetCaptionHeight gives the skinned window a caption area of
  // kCaptionHeight pixels.
  ModifyStyle(WS_CAPTION, 0, SWP_FRAMECHANGED);
  // The window is registered before the worker starts, so the engine has a window to report to
  // from its first message.
  settings::m_hListUpdateWnd = m_hWnd;

  SetCaptionHeight(kCaptionHeight);
  SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER);
  AddSliceImage(kBackgroundImage, "PNG", true, 0, 0, {-1, 1, -1, -1}, {});
  AddPlacedImage(kBandImage, "PNG", 1, 1, 0);
  const std::string title = LoadStringResource(kTitleString);
  AddText(this, title, LoadStringResource(kTitleFontString), kTitleColour, 10, true, 8, 8);
  SetWindowText(title);

  ui::PlaceSkinButton(m_closeButton, kCloseImage, 353, 1);
  ui::PlaceSkinButton(m_minimiseButton, kMinimiseImage, 322, 1);
  m_closeButton.SetWindowText("");
  m_minimiseButton.SetWindowText("");
  m_picture.SetWindowPos(nullptr, 165, 50, 58, 58, SWP_NOZORDER);
  m_progress.SetWindowPos(nullptr, 30, 125, 285, 5, SWP_NOZORDER);
  if (CWnd* status = GetDlgItem(kStatusTextId)) {
    status->SetWindowPos(nullptr, 140, 145, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }
  if (CWnd* percent = GetDlgItem(kPercentTextId)) {
    percent->SetWindowPos(nullptr, 320, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  }

  m_progress.SetRange(0, 100);
  m_progress.SetPos(0);
  m_progress.SetStartColour(0xC7AA02);
  m_progress.SetEndColour(0x09DDE8);
  m_progress.SetBackgroundColour(0x2B2421);
  m_progress.ShowPercent(false);
  m_progress.ShowWindow(SW_SHOW);
  if (m_picture.LoadGifResource()) {
    m_picture.FillPictureBackground(kPictureBackground);
    m_picture.StartAnimation();
  }
  SetItemText(kPercentTextId, "0%");

  const HWND window = m_hWnd;
  // The worker captures a copy of the window handle rather than this.
  m_pWorker = std::make_unique<CWorkerThread>([window] { engine::ListUpdateWorker(window); });
  return true;
}

void CGettingSKinDialog::SetItemText(int id, const std::string& text) {
  if (CWnd* item = GetDlgItem(id)) {
    item->SetWindowText(text);
  }
}

void CGettingSKinDialog::InvalidateText(int id) {
  // The texts are drawn without a background of their own: the window repaints what lies under
  // them before they draw again.
  if (CWnd* item = GetDlgItem(id)) {
    CRect rect;
    item->GetWindowRect(&rect);
    ScreenToClient(&rect);
    InvalidateRect(&rect, true);
  }
}

void CGettingSKinDialog::OnPackUpdateStatus(int percentage, int phase) {
  m_progress.SetPos(percentage);
  // The status text changes only when the phase changes; the percentage text changes on every
  // message.
  if (phase != m_phase) {
    m_phase = phase;
    SetItemText(kStatusTextId, PhaseText(phase));
  }
  // 16 bytes hold any int with its sign, the percent sign and the NUL, which is at most 13 bytes.
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", percentage);
  SetItemText(kPercentTextId, text);
  // Both regions are invalidated even when only the percentage changed.
  InvalidateText(kPercentTextId);
  InvalidateText(kStatusTextId);
}

void CGettingSKinDialog::OnDownloadProgress(LPARAM record) {
  const auto* progress = reinterpret_cast<const DownloadProgress*>(record);
  if (!progress) {
    return;
  }
  // The bar position depends on the current phase as well as on the bytes done. A negative value
  // leaves the bar unchanged.
  const int position =
      engine::PackUpdateBarPosition(m_phase, progress->doneSize, progress->totalSize);
  if (position >= 0) {
    m_progress.SetPos(position);
  }
}

void CGettingSKinDialog::OnUpdateEnd(UINT remainingMilliseconds) {
  // Ignored once the dialog has ended.
  if (HasEnded()) {
    return;
  }
  if (remainingMilliseconds == 0) {
    EndDialog(0);
    return;
  }
  // With a nonzero delay the final state stays shown until WM_TIMER ends the dialog with 0.
  SetTimer(kCloseTimerId, remainingMilliseconds);
}

void CGettingSKinDialog::StopWorker() {
  if (!m_pWorker) {
    return;
  }
  if (!m_pWorker->IsFinished()) {
    // The stop request ends a transfer in progress and keeps the engine from starting another
    // pack's file work, so the files stay whole; the worker then ends on its own.
    engine::ClothManager::Instance().RequestStop();
    m_pWorker->Wait();
    // The request is cleared after the wait so it does not outlast this worker.
    engine::ClothManager::Instance().ClearStopRequest();
  }
  m_pWorker.reset();
}

void CGettingSKinDialog::OnCancel() {
  // The worker is stopped first and the window unregistered after. A pending close timer is then
  // killed so it does not fire after the cancel.
  StopWorker();
  settings::m_hListUpdateWnd = 0;
  KillTimer(kCloseTimerId);
  EndDialog(IDCANCEL);
}

bool CGettingSKinDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kCloseId:
      OnCancel();
      return true;
    case kMinimiseId:
      ShowWindow(SW_MINIMIZE);
      return true;
    default:
      break;
  }
  return CSkinDialog::OnCommand(wParam, lParam);
}

void CGettingSKinDialog::OnAfterDrawSkin(CDC& dc) {
  CSkinDialog::OnAfterDrawSkin(dc);
  CSkinButtonEx::CaptureBackground(m_closeButton, dc);
  CSkinButtonEx::CaptureBackground(m_minimiseButton, dc);
}

LRESULT CGettingSKinDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case platform::WM_PACK_UPDATE_STATUS:
      OnPackUpdateStatus(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case platform::WM_DOWNLOAD_PROGRESS:
      OnDownloadProgress(lParam);
      return 0;
    case engine::kWmListUpdateEnd:
      OnUpdateEnd(static_cast<UINT>(wParam));
      return 0;
    case WM_TIMER:
      // Only the close timer is handled here; other timers go to the base class.
      if (wParam == kCloseTimerId) {
        KillTimer(kCloseTimerId);
        EndDialog(0);
        return 0;
      }
      break;
    case WM_DESTROY: {
      // The engine must not report to a window that is gone.
      platform::WindowHandle registered = m_hWnd;
      // The registration is cleared only if it still holds this window, so a window registered
      // since then stays registered.
      settings::m_hListUpdateWnd.compare_exchange_strong(registered, 0);
      break;
    }
    case WM_CTLCOLORSTATIC: {
      auto* dc = reinterpret_cast<CDC*>(wParam);
      const CWnd* control = CWnd::FromHandle(static_cast<HWND>(lParam));
      const int id = control ? control->GetDlgCtrlID() : 0;
      // The status and percentage texts get their own colours over a transparent background. Other
      // statics go on to the base class.
      if (id == kStatusTextId || id == kPercentTextId) {
        dc->SetTextColor(id == kStatusTextId ? kStatusColour : kPercentColour);
        dc->SetBkMode(TRANSPARENT);
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return CSkinDialog::WindowProc(message, wParam, lParam);
}
