#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/cloth_records.h"
#include "framework/threads.h"
#include "net/http_download.h"
#include "skin/gradient_progress_ctrl.h"
#include "skin/skin_button_ex.h"
#include "skin/skin_dialog.h"

// The modal pop-up that an apply or restore call of the page opens: its worker drives the engine
// while the window shows the statuses and the download progress, and its dialog result (1 only
// after the whole batch or restore succeeded) is what the page learns.
class CChangeSKinPopWnd : public CSkinDialog {
 public:
  static constexpr int IDD = 110;
  static constexpr int kCloseButtonId = 1011;
  static constexpr int kProgressId = 1013;
  static constexpr int kFinishButtonId = 1018;
  static constexpr int kWidth = 385;
  static constexpr int kHeight = 203;
  // Where the two drawn texts sit, in client pixels.
  static constexpr framework::CPoint kStatusLinePoint{48, 105};
  static constexpr framework::CPoint kCompletionPoint{88, 86};

  // 1 applies m_requests after undoing every swap in force, 4 restores everything.
  explicit CChangeSKinPopWnd(int mode, framework::CWnd* parent = nullptr);
  ~CChangeSKinPopWnd() override;

  // Runs the window; when it returns, the worker has ended and will not call the engine again.
  framework::INT_PTR DoModal() override;

  // Filled before the window opens; handed over to the worker when it starts.
  std::vector<engine::ClothSwapRequest> m_requests;
  int32_t m_mode;
  int32_t m_lastStatus = -1;
  CGradientProgressCtrl m_progress;
  CSkinButtonEx m_btnClose;
  CSkinButtonEx m_btnFinish;
  std::unique_ptr<framework::CWorkerThread> m_workerThread;

  bool OnInitDialog() override;
  void DoDataExchange(framework::CDataExchange* exchange) override;
  framework::LRESULT WindowProc(framework::UINT message, framework::WPARAM wParam,
                                framework::LPARAM lParam) override;
  bool OnCommand(framework::WPARAM wParam, framework::LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;

  // What the window shows now, for those who look at it from outside.
  const std::string& StatusLine() const { return m_statusLine; }
  const std::string& CompletionText() const { return m_completionText; }
  bool IsClosing() const { return m_closing; }
  bool IsWorkerFinished() const { return m_workerFinished; }

 private:
  void OnSwapStatus(int progress, int status);
  void OnDownloadProgress(const DownloadProgress& record);
  void OnRequestStart(int requestsAfter);
  void OnWorkerFinished(int end);
  // Every way of closing (close button, finish button, the window manager) comes here.
  void OnCloseRequest();

  void SetStatusLine(const std::string& text);
  void ShowCompletion(const std::string& text, bool succeeded);
  void HideCompletion();

  std::string m_statusLine;
  std::string m_completionText;
  // Bookkeeping of the batch, all on the user-interface thread.
  int m_requestsLeft = 0;
  bool m_requestStarted = false;
  bool m_currentApplied = false;
  bool m_batchFailed = false;
  bool m_succeeded = false;
  bool m_workerFinished = false;
  bool m_closing = false;
  int m_closeResult = framework::IDCANCEL;
};
