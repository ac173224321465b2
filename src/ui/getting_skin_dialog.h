#pragma once

#include <memory>
#include <string>

#include "framework/threads.h"
#include "skin/gradient_progress_ctrl.h"
#include "skin/picture_ex.h"
#include "skin/skin_button_ex.h"
#include "skin/skin_dialog.h"

// The costume-list update window shown at every start: it runs the engine's pack update on a
// worker, shows its progress, plays the busy animation, and ends by itself once the update is
// done, but not before the minimum display time from the worker's start. Closing it stops the
// update and waits for the worker (still answering its messages), so the next window never runs
// beside a live update.
class CGettingSKinDialog : public CSkinDialog {
 public:
  static constexpr int IDD = 109;
  static constexpr int kPictureId = 1005;
  static constexpr int kCloseId = 1006;
  static constexpr int kMinimiseId = 1007;
  static constexpr int kStatusTextId = 1008;
  static constexpr int kPercentTextId = 1009;
  static constexpr int kProgressId = 1010;
  static constexpr framework::COLORREF kStatusColour = 0xF8F8F8;
  static constexpr framework::COLORREF kPercentColour = 0x1AE6F8;
  static constexpr framework::COLORREF kPictureBackground = 0x624530;

  explicit CGettingSKinDialog(framework::CWnd* parent = nullptr);
  ~CGettingSKinDialog() override;

  CGradientProgressCtrl m_progress;
  CSkinButtonEx m_closeButton;
  CSkinButtonEx m_minimiseButton;
  CPictureEx m_picture;
  int m_phase = -1;
  std::unique_ptr<framework::CWorkerThread> m_pWorker;

  void DoDataExchange(framework::CDataExchange* exchange) override;
  bool OnInitDialog() override;
  framework::LRESULT WindowProc(framework::UINT message, framework::WPARAM wParam,
                                framework::LPARAM lParam) override;
  bool OnCommand(framework::WPARAM wParam, framework::LPARAM lParam) override;
  // Escape, the window manager's close and the close button all stop the update first.
  void OnCancel() override;
  void OnAfterDrawSkin(framework::CDC& dc) override;

 private:
  void OnPackUpdateStatus(int percentage, int phase);
  void OnDownloadProgress(framework::LPARAM record);
  void OnUpdateEnd(framework::UINT remainingMilliseconds);
  void StopWorker();
  void InvalidateText(int id);
  void SetItemText(int id, const std::string& text);
};
