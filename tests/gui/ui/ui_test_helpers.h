#pragma once

// Shared by the tests of the prompts and settings windows: a fresh Config.ini per test, real
// clicks on controls, and modal runs driven from inside their loop.
#include <functional>
#include <string>

#include "../framework/gui_test_helpers.h"
#include "framework/dialog.h"
#include "settings/app_settings.h"
#include "settings/process_values.h"
#include "support/temp_folder.h"

namespace ui_test {

inline constexpr int kStillOpen = -5;
inline constexpr const char* kAbsent = "<absent>";

class UiTest : public gui_test::GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    savedConfigPath_ = settings::g_strConfigPath;
    savedGamePath_ = settings::g_strGamePath;
    settings::g_strConfigPath = folder_ / "Config.ini";
    settings::g_strGamePath.clear();
  }
  void TearDown() override {
    settings::g_strConfigPath = savedConfigPath_;
    settings::g_strGamePath = savedGamePath_;
  }
  static std::string Setting(std::string_view key) {
    return settings::AppSettings::ReadSetting(key, kAbsent);
  }

  testing_support::TempFolder folder_;

 private:
  std::string savedConfigPath_;
  std::string savedGamePath_;
};

// A real click a few pixels into the control from its left edge, halfway down: on the box of a
// check box or radio button, on the face of a push button.
inline void ClickControl(framework::CWnd& control, int fromLeft = 6) {
  framework::CRect rect;
  control.GetWindowRect(&rect);
  gui_test::ClickAt(rect.left + fromLeft, rect.top + rect.Height() / 2);
}

inline void ClickCentre(framework::CWnd& control) {
  framework::CRect rect;
  control.GetWindowRect(&rect);
  gui_test::ClickAt(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2);
}

// Runs the dialog modally; once it is on the screen and has the keyboard, the action runs
// inside its loop. A dialog the action left open is ended with kStillOpen.
inline framework::INT_PTR RunModal(framework::CDialog& dialog, std::function<void()> action) {
  gui_test::RunLater(200, [&dialog, action = std::move(action)] {
    gui_test::WaitShown(dialog);
    dialog.SetForegroundWindow();
    framework::CRect rect;
    dialog.GetWindowRect(&rect);
    gui_test::MovePointer(rect.left + 5, rect.top + 5);
    action();
    framework::PumpFor(150);
    if (!dialog.HasEnded() && dialog.m_hWnd != 0) {
      dialog.EndDialog(kStillOpen);
    }
  });
  return dialog.DoModal();
}

}  // namespace ui_test
