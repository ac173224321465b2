/*
 * The progress pop-up's behaviour. Initialisation lays out the skinned surface, clears any
 * leftover stop request and starts a worker thread that takes over the list in m_requests. The
 * worker reports only by messages, which WindowProc dispatches: swap statuses, download records,
 * the start of each request and a final finished message. The batch bookkeeping (m_requestStarted,
 * m_currentApplied, m_batchFailed, m_requestsLeft) decides which completion text shows and whether
 * the window ends with IDOK. A close asked for while the worker runs only marks the window as
 * closing; the window ends when the finished message arrives.
 */
#include "bridge/change_skin_pop_wnd.h"

#include <algorithm>
#include <utility>

#include "bridge/swap_worker.h"
#include "engine/cloth_manager.h"
#include "settings/process_values.h"
#include "ui/skinned_controls.h"

using namespace framework;

namespace {

constexpr ARGB kStatusColour = 0xFF7E7E80;
constexpr ARGB kCompletionColour = 0xFF0E447A;
constexpr float kTextSize = 10;
constexpr COLORREF kBarStart = 0x0000C858;       // RGB(88, 200, 0)
constexpr COLORREF kBarEnd = 0x0080FFFF;         // RGB(255, 255, 128)
constexpr COLORREF kBarBackground = 0x00CBD6D1;  // RGB(209, 214, 203)
constexpr COLORREF kBarText = 0x00FFFFFF;
constexpr CRect kProgressRect{49, 81, 49 + 290, 81 + 17};
constexpr CRect kStatusLineArea{48, 105, 218, 125};

constexpr int kStringReplacing = 107;
constexpr int kStringRestoring = 108;
constexpr int kStringApplyFailed = 112;
constexpr int kStringDownloading = 113;
constexpr const char* kApplyDoneText = "模型生成完成,欢迎进入游戏体验!";
constexpr const char* kRestoreDoneText = "模型还原完成,欢迎进入游戏体验!";

// Only the three in-progress statuses have a line of their own; any other status yields an empty
// string.
std::string StatusLineText(int status) {
  switch (status) {
    case engine::StatusDownloading:
      return LoadStringResource(kStringDownloading);
    case engine::StatusReplacing:
      return LoadStringResource(kStringReplacing);
    case engine::StatusRestoring:
      return LoadStringResource(kStringRestoring);
    default:
      return {};
  }
}

// The three statuses that end one request; only after one of these may a completion text replace
// the status line.
bool IsCompletion(int status) {
  return status == engine::StatusApplyDone || status == engine::StatusRestoreDone ||
         status == engine::StatusApplyFailed;
}

}  // namespace

CChangeSKinPopWnd::CChangeSKinPopWnd(int mode, CWnd* parent)
    : CSkinDialog(IDD, parent), m_mode(mode) {}

// Same stop as in DoModal, for a window destroyed while its worker has not finished.
CChangeSKinPopWnd::~CChangeSKinPopWnd() {
  if (m_workerThread && !m_workerThread->IsFinished()) {
    engine::ClothManager::Instance().RequestStop();
  }
  m_workerThread.reset();
}

INT_PTR CChangeSKinPopWnd::DoModal() {
  const INT_PTR result = CSkinDialog::DoModal();
  // Normally the loop ends only after the worker's last message; should anything else end it,
  // the worker is stopped and waited for here, so that nothing touches the game afterwards.
  if (m_workerThread && !m_workerThread->IsFinished()) {
    engine::ClothManager::Instance().RequestStop();
  }
  m_workerThread.reset();
  return result;
}

void CChangeSKinPopWnd::DoDataExchange(CDataExchange* exchange) {
  CSkinDialog::DoDataExchange(exchange);
  DDX_Control(exchange, kCloseButtonId, m_btnClose);
  DDX_Control(exchange, kProgressId, m_progress);
  DDX_Control(exchange, kFinishButtonId, m_btnFinish);
}

bool CChangeSKinPopWnd::OnInitDialog() {
  CSkinDialog::OnInitDialog();
  SetSwallowKeys(true, true, true);
  // The handle goes into the process-wide settings value before the worker starts.
  settings::m_hSwapWnd = m_hWnd;
  ui::SetUpPopupWindow(*this, kWidth, kHeight);
  AddText(this, "提示", ui::kUiFontFamily, ui::kTitleColour, kTextSize, false, 10, 10);

  ui::PlaceSkinButton(m_btnClose, ui::kCloseButtonImage, 362, 3);
  m_btnClose.SetWindowText("");
  // The finish button keeps the size its template gives it.
  m_btnFinish.SetImageStrip(ui::kPushButtonImage, "PNG", 4, false, false, false, 0, -1);
  m_btnFinish.SetWindowPos(nullptr, 297, 169, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ui::MoveCaptionToSkinText(m_btnFinish, ui::kPushCaptionColour, ui::CaptionPlace::kCentred);
  m_btnFinish.EnableWindow(false);

  m_progress.SetWindowPos(nullptr, kProgressRect.left, kProgressRect.top, kProgressRect.Width(),
                          kProgressRect.Height(), SWP_NOZORDER);
  m_progress.SetRange(0, 100);
  m_progress.SetPos(0);
  m_progress.ShowPercent(false);
  m_progress.SetStartColour(kBarStart);
  m_progress.SetEndColour(kBarEnd);
  m_progress.SetBackgroundColour(kBarBackground);
  m_progress.SetTextColour(kBarText);
  m_progress.ShowWindow(SW_SHOW);

  // A stop left over from an earlier window must not stop this batch.
  engine::ClothManager::Instance().ClearStopRequest();
  // The thread starts only after ClearStopRequest. std::exchange leaves m_requests empty, so from
  // here on only the worker holds the list and the window never reads it again.
  m_workerThread = std::make_unique<CWorkerThread>(
      [window = m_hWnd, mode = m_mode, requests = std::exchange(m_requests, {})]() mutable {
        bridge::SwapWorker(window, mode, std::move(requests));
      });
  return true;
}

LRESULT CChangeSKinPopWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case platform::WM_SWAP_STATUS:
      OnSwapStatus(static_cast<int>(wParam), static_cast<int>(lParam));
      return 0;
    case platform::WM_DOWNLOAD_PROGRESS:
      // The record lives on the sender's stack while we handle the message.
      if (wParam == 2 && lParam != 0) {
        OnDownloadProgress(*reinterpret_cast<const DownloadProgress*>(lParam));
      }
      return 0;
    case bridge::kRequestStartMessage:
      OnRequestStart(static_cast<int>(wParam));
      return 0;
    case bridge::kWorkerFinishedMessage:
      OnWorkerFinished(static_cast<int>(wParam));
      return 0;
    default:
      return CSkinDialog::WindowProc(message, wParam, lParam);
  }
}

bool CChangeSKinPopWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  switch (LOWORD(wParam)) {
    case kCloseButtonId:
      OnCloseRequest();
      return true;
    case kFinishButtonId:
      PostMessage(WM_CLOSE);
      return true;
    default:
      return CSkinDialog::OnCommand(wParam, lParam);
  }
}

// Enter must not end the window while the worker runs.
void CChangeSKinPopWnd::OnOK() {}

void CChangeSKinPopWnd::OnCancel() { OnCloseRequest(); }

void CChangeSKinPopWnd::OnCloseRequest() {
  if (m_closing) {
    return;
  }
  // The result is fixed now: IDOK only while a successful completion is on show.
  const int result = m_succeeded ? IDOK : IDCANCEL;
  if (m_workerFinished) {
    EndDialog(result);
    return;
  }
  // The worker may be in the middle of a download, an extraction or a restore: it is asked to
  // stop, and the window stays until it has returned, so that it never outlives the window.
  m_closing = true;
  m_closeResult = result;
  if (!m_succeeded) {
    // Sets the downloader's m_cancel too, which ends a running download at once.
    engine::ClothManager::Instance().RequestStop();
  }
  m_btnClose.EnableWindow(false);
  m_btnFinish.EnableWindow(false);
}

// When the previous request never reported StatusApplyDone, it failed silently. For example, in a
// batch of three, if request 0 gives no completion, the start of request 1 (requestsAfter 1) sets
// m_batchFailed.
void CChangeSKinPopWnd::OnRequestStart(int requestsAfter) {
  if (m_requestStarted && !m_currentApplied) {
    m_batchFailed = true;
  }
  m_requestStarted = true;
  m_currentApplied = false;
  m_requestsLeft = requestsAfter;
}

// The success and failure flags are recorded before the repeat check, so a repeated status still
// counts and still moves the bar.
void CChangeSKinPopWnd::OnSwapStatus(int progress, int status) {
  if (status == engine::StatusApplyDone) {
    m_currentApplied = true;
  } else if (status == engine::StatusApplyFailed) {
    m_batchFailed = true;
  }
  HideCompletion();
  if (!m_closing) {
    m_btnFinish.EnableWindow(false);
  }
  m_progress.SetPos(progress);
  // A status seen just before changes neither the status line nor the completion.
  if (status == m_lastStatus) {
    return;
  }
  m_lastStatus = status;
  if (!IsCompletion(status)) {
    SetStatusLine(StatusLineText(status));
    return;
  }
  // A completion with requests still to come is not shown. With requestsAfter 2, two more requests
  // follow, and only the last one's completion is shown.
  if (m_requestsLeft > 0) {
    return;
  }
  // At the end of a batch, a restore's end always shows success, and an apply shows success only
  // when no earlier request failed. Anything else, including StatusApplyFailed, shows the failure
  // text.
  if (status == engine::StatusRestoreDone) {
    ShowCompletion(kRestoreDoneText, true);
  } else if (status == engine::StatusApplyDone && !m_batchFailed) {
    ShowCompletion(kApplyDoneText, true);
  } else {
    ShowCompletion(LoadStringResource(kStringApplyFailed), false);
  }
}

void CChangeSKinPopWnd::OnDownloadProgress(const DownloadProgress& record) {
  if (record.totalSize == 0) {
    return;
  }
  // The sizes are widened to 64 bits so that multiplying by 100 cannot overflow, and the result is
  // clamped in case done exceeds total. For example, 512 of 2048 bytes gives 25.
  const int64_t percentage = std::clamp<int64_t>(
      static_cast<int64_t>(record.doneSize) * 100 / static_cast<int64_t>(record.totalSize), 0, 100);
  const std::string line =
      LoadStringResource(kStringDownloading) + "    " + std::to_string(percentage) + "%";
  // A download reports every few kilobytes; only a new percentage is worth a repaint.
  if (m_progress.GetPos() != percentage) {
    m_progress.SetPos(static_cast<int>(percentage));
  }
  if (!m_progress.IsWindowVisible()) {
    m_progress.ShowWindow(SW_SHOW);
  }
  if (m_statusLine != line) {
    SetStatusLine(line);
  }
}

void CChangeSKinPopWnd::OnWorkerFinished(int end) {
  m_workerFinished = true;
  // The worker has already posted its last message, so this wait ends at once or shortly after.
  m_workerThread->Wait();
  // The last request started but never applied, or the worker ended through a stop or a failed
  // restore: the batch counts as failed.
  if ((m_requestStarted && !m_currentApplied) || end != bridge::kWorkerRanToEnd) {
    m_batchFailed = true;
  }
  // A close asked for earlier ends the window now, with the result chosen at that moment.
  if (m_closing) {
    EndDialog(m_closeResult);
    return;
  }
  // A batch whose last request ended without a completion still shows how it went.
  const bool knownMode = bridge::IsApplyMode(m_mode) || bridge::IsRestoreMode(m_mode);
  // This covers a batch that ended without any completion status. !m_succeeded also catches the
  // case where no success was shown. Unknown modes show nothing.
  if (knownMode && (m_batchFailed || !m_succeeded)) {
    ShowCompletion(LoadStringResource(kStringApplyFailed), false);
  }
}

void CChangeSKinPopWnd::SetStatusLine(const std::string& text) {
  m_statusLine = text;
  AddText(this, text, ui::kUiFontFamily, kStatusColour, kTextSize, false,
          static_cast<float>(kStatusLinePoint.x), static_cast<float>(kStatusLinePoint.y));
  // Only the status line's area is repainted.
  InvalidateRect(&kStatusLineArea);
}

void CChangeSKinPopWnd::ShowCompletion(const std::string& text, bool succeeded) {
  m_succeeded = succeeded;
  m_completionText = text;
  m_progress.ShowWindow(SW_HIDE);
  SetStatusLine("");
  AddText(this, text, ui::kUiFontFamily, kCompletionColour, kTextSize, false,
          static_cast<float>(kCompletionPoint.x), static_cast<float>(kCompletionPoint.y));
  // While a close is pending both buttons stay disabled, as OnCloseRequest left them.
  if (!m_closing) {
    m_btnFinish.EnableWindow(true);
  }
  Invalidate();
}

// Called for every status, so a new status removes a completion shown earlier. Resetting
// m_succeeded makes a later close end with IDCANCEL.
void CChangeSKinPopWnd::HideCompletion() {
  if (m_completionText.empty()) {
    return;
  }
  m_completionText.clear();
  m_succeeded = false;
  RemoveTextRuns(static_cast<float>(kCompletionPoint.x), static_cast<float>(kCompletionPoint.y));
  Invalidate();
}
