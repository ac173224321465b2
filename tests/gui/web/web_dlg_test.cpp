/*
 * Tests the web dialog's page bridge against a page served by a local server. It covers the
 * window.external calls that apply swaps, restore them and report the current ones, and the
 * refusals that open only prompts or nothing. It also covers the host's limits on keys, menus,
 * drops and other origins. A call that opens modal windows blocks inside Evaluate, so a
 * DialogWatcher polling on a GLib timer closes each window as a user would and records what it
 * saw. A test creates the watcher before its call and reads seen afterwards; settings::m_hSwapWnd,
 * cleared before each call, tells whether a progress window opened.
 */
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "../bridge/progress_test_helpers.h"
#include "bridge/web_dlg.h"
#include "framework/text_encoding.h"
#include "platform/code_page.h"
#include "support/child_process.h"
#include "ui/message_dlg.h"
#include "ui/set_dlg.h"
#include "web_view_helpers.h"

namespace {

namespace fs = std::filesystem;
using framework::CWnd;
using web_test::Evaluate;

constexpr const char* kPathMessage = "游戏路径不正常,请重新设置路径";
constexpr const char* kRunningMessage =
    "游戏正在运行中,请退出游戏后,再尝试生成模型,避免服装模式错误．";

// The costume page stand-in: an input, the two buttons the dialog listens to, a key log.
constexpr const char* kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
body { margin: 0; } input { position: absolute; left: 10px; top: 10px; width: 200px;
height: 30px; } #ButtonOK { position: absolute; left: 10px; top: 60px; width: 100px;
height: 30px; } #ButtonCancel { position: absolute; left: 130px; top: 60px; width: 100px;
height: 30px; }
</style></head><body>
<form action="elsewhere.html"><input id="field" name="q" autocomplete="off"></form>
<button id="ButtonOK">确定</button><button id="ButtonCancel">取消</button>
<script>
window.keys = [];
document.addEventListener('keydown', function (e) { window.keys.push(e.key); }, true);
window.frameReports = [];
window.addEventListener('message', function (e) { window.frameReports.push(e.data); });
</script></body></html>)";

// From another origin, inside the page: tries the bridge every way it can.
constexpr const char* kForeignFrame = R"(<!DOCTYPE html>
<html><body><script>
var report = [];
try { report.push(String(parent.external.applyCloth('[]'))); } catch (e) { report.push('blocked'); }
var request = new XMLHttpRequest();
try {
  request.open('POST', 'vestra-bridge://bridge/call/applyCloth', false);
  request.send('\n[]');
  report.push(request.status);
} catch (e) { report.push('error'); }
parent.postMessage(report.join(' '), '*');
</script></body></html>)";

// The modal windows that opened during a call, in order, each closed the way a user would:
// a message box with its OK button, the settings dialog with Cancel, the progress window with
// its close button once its worker has finished.
class DialogWatcher {
 public:
  // Polls every 50 ms on the GLib main loop, which keeps running while a modal window blocks the
  // test's call. The timer holds this pointer, so copying is deleted and the destructor removes
  // the source.
  DialogWatcher() { m_source = g_timeout_add(50, &DialogWatcher::Tick, this); }
  ~DialogWatcher() { g_source_remove(m_source); }
  DialogWatcher(const DialogWatcher&) = delete;
  DialogWatcher& operator=(const DialogWatcher&) = delete;

  // Windows in the order first met: "progress", "settings", or "message:" followed by the prompt's
  // text in UTF-8.
  std::vector<std::string> seen;
  // Runs once when a progress window has finished its work, before its close button is clicked.
  std::function<void(CChangeSKinPopWnd&)> onProgressDone;

 private:
  static gboolean Tick(gpointer data) {
    auto* self = static_cast<DialogWatcher*>(data);
    // Closing a window clicks and pumps the loop, so Tick can fire again inside Look; m_busy makes
    // such a nested tick do nothing.
    if (!self->m_busy) {
      self->m_busy = true;
      self->Look();
      self->m_busy = false;
    }
    return G_SOURCE_CONTINUE;
  }

  template <typename Dialog>
  Dialog* Find(const char* titleUtf8) {
    // Looks up this process's dialog by class and by its title converted from UTF-8. It returns
    // the dialog only if it is of the wanted type, visible and not yet closed by this watcher.
    const framework::HWND handle =
        platform::FindOwnWindow(framework::kClassDialog, framework::FromUtf8(titleUtf8));
    auto* dialog = dynamic_cast<Dialog*>(CWnd::FromHandle(handle));
    return dialog && m_handled.count(handle) == 0 && dialog->IsWindowVisible() ? dialog : nullptr;
  }

  void Close(framework::CDialog& dialog, int buttonId) {
    // Marked before waiting and clicking, since both pump the loop and a nested tick must not
    // close the same window twice.
    m_handled.insert(dialog.m_hWnd);
    gui_test::WaitShown(dialog);
    if (CWnd* button = dialog.GetDlgItem(buttonId)) {
      progress_test::ClickCentre(*button);
    }
  }

  void Look() {
    // The progress window is found through the handle it publishes in settings, not by its title.
    const framework::HWND progressHandle = settings::m_hSwapWnd;
    auto* progress = dynamic_cast<CChangeSKinPopWnd*>(CWnd::FromHandle(progressHandle));
    if (progress && m_handled.count(progressHandle) == 0) {
      // Noted once per handle, so the many ticks while a worker runs add a single "progress".
      if (m_noted.insert(progressHandle).second) {
        seen.push_back("progress");
      }
      if (progress->IsWorkerFinished()) {
        m_handled.insert(progressHandle);
        gui_test::WaitShown(*progress);
        if (onProgressDone) {
          onProgressDone(*progress);
        }
        if (progress->m_hWnd != 0) {
          Close(*progress, CChangeSKinPopWnd::kCloseButtonId);
        }
      }
      // While an unhandled progress window is current, nothing else is examined, so a prompt is
      // handled only after that window is closed.
      return;
    }
    // The prompt is checked before settings: a bad location shows the prompt first and then the
    // settings dialog, the order that pathRefusal below expects.
    if (auto* message = Find<CMessageDlg>("提示")) {
      seen.push_back("message:" + framework::ToUtf8(message->m_strMessage));
      Close(*message, framework::IDOK);
      return;
    }
    if (auto* settingsDialog = Find<CSetDlg>("软件设置")) {
      seen.push_back("settings");
      Close(*settingsDialog, framework::IDCANCEL);
    }
  }

  guint m_source = 0;
  bool m_busy = false;
  std::set<framework::HWND> m_handled;
  std::set<framework::HWND> m_noted;
};

// A costume page dialog that notes its OK and Cancel.
class NotingWebDlg : public CWebDlg {
 public:
  using CWebDlg::CWebDlg;
  std::vector<std::string> ended;
  // These only record, so clicking the page's buttons never ends the dialog and the test can click
  // both.
  void OnOK() override { ended.push_back("OK"); }
  void OnCancel() override { ended.push_back("Cancel"); }
};

class WebDlgTest : public progress_test::ProgressWindowTest {
 protected:
  void SetUp() override {
    ProgressWindowTest::SetUp();
    // Stops early if the base fixture already failed fatally, since nothing below can work then.
    if (HasFatalFailure()) {
      return;
    }
    testing_support::WriteBytes(server_->root() + "page.html", kPage);
    testing_support::WriteBytes(server_->root() + "frame.html", kForeignFrame);
    host_ = std::make_unique<web_test::HostWindow>();
    host_->MoveWindow(40, 40, 640, 480);
    host_->ShowWindow(framework::SW_SHOW);
    // The page fills the top 300 px of the 640×480 host; a second page opened later takes the band
    // below it.
    dialog_ = OpenPage({0, 0, 640, 300});
    // Cleared so that any progress window a test sees is one its own calls opened.
    settings::m_hSwapWnd = 0;
    requestJson_ = testing_support::ReadBytes(world_ + "request.json");
  }

  void TearDown() override {
    // The dialog is destroyed before the host it was created in; the code page is reset for later
    // tests.
    dialog_.reset();
    host_.reset();
    platform::SetSystemCodePage(0);
    ProgressWindowTest::TearDown();
  }

  std::unique_ptr<NotingWebDlg> OpenPage(const framework::CRect& rect) {
    auto dialog = std::make_unique<NotingWebDlg>(server_->url("page.html"), host_.get());
    dialog->m_strWebDataFolder.clear();
    EXPECT_TRUE(dialog->Create(CWebDlg::IDD, host_.get()));
    dialog->MoveWindow(rect.left, rect.top, rect.Width(), rect.Height());
    dialog->ShowWindow(framework::SW_SHOW);
    // Waits up to 20 s until the view has stopped loading and sits on page.html itself, then
    // confirms the document is complete before returning the dialog.
    EXPECT_TRUE(framework::PumpUntil(
        [&] {
          return !dialog->m_wndBrowser.IsLoading() &&
                 dialog->m_wndBrowser.GetLocationURL() == server_->url("page.html");
        },
        20000));
    EXPECT_EQ(Evaluate(dialog->m_wndBrowser, "document.readyState"), "\"complete\"");
    return dialog;
  }

  // A page call; a DialogWatcher alive meanwhile closes the windows it opens.
  std::string Call(const std::string& script) {
    // Allows two minutes because the call returns only after the windows it opened are closed and
    // their work is done.
    return Evaluate(dialog_->m_wndBrowser, script, 120000);
  }

  std::string ApplyScript(const std::string& jsonExpression) const {
    // Wraps the expression so the bridge receives a JSON string; for example "[1]" becomes
    // window.external.applyCloth(JSON.stringify([1])).
    return "window.external.applyCloth(JSON.stringify(" + jsonExpression + "))";
  }

  std::unique_ptr<web_test::HostWindow> host_;
  std::unique_ptr<NotingWebDlg> dialog_;
  std::string requestJson_;
};

TEST_F(WebDlgTest, PageCallsApplyAndRestoreWithRealResults) {
  // Nothing applied yet: the engine's default report, as a real string.
  std::string defaultReport =
      framework::ToUtf8(engine::ClothManager::Instance().GetCurrentClothesJson());
  // Trailing newlines are trimmed so the report can be placed into a script as an expression. Both
  // sides then go through JSON.stringify, so spacing differences do not matter.
  while (!defaultReport.empty() && defaultReport.back() == '\n') {
    defaultReport.pop_back();
  }
  EXPECT_EQ(Evaluate(dialog_->m_wndBrowser, "typeof window.external.getCurrentClothes()"),
            "\"string\"");
  EXPECT_EQ(Evaluate(dialog_->m_wndBrowser,
                     "JSON.stringify(JSON.parse(window.external.getCurrentClothes()))"),
            Evaluate(dialog_->m_wndBrowser, "JSON.stringify(" + defaultReport + ")"));

  DialogWatcher watcher;
  watcher.onProgressDone = [](CChangeSKinPopWnd&) { web_test::SaveScreenshot("bridge_apply"); };
  // This typeof check itself runs a full apply, the first of the three progress windows the test
  // expects; the plain call below is the second and recoverAll is the third.
  EXPECT_EQ(Call("typeof " + ApplyScript(requestJson_)), "\"boolean\"");
  for (const engine::ClothSwapRequest& request : demoRequests_) {
    ExpectApplied(request);
  }
  EXPECT_EQ(Call(ApplyScript(requestJson_)), "true");
  // The report comes back with the Chinese names the request carried.
  const std::string report = Evaluate(dialog_->m_wndBrowser, "window.external.getCurrentClothes()");
  for (const engine::ClothSwapRequest& request : demoRequests_) {
    EXPECT_NE(report.find(request.ClothesInfoId), std::string::npos) << report;
  }
  EXPECT_EQ(Call("window.external.recoverAll()"), "true");
  for (const engine::ClothSwapRequest& request : demoRequests_) {
    ExpectUntouched(request);
  }
  EXPECT_EQ(watcher.seen, (std::vector<std::string>{"progress", "progress", "progress"}));
}

// One apply text: the script built from the demo request, the answer the page must get and the
// windows that must appear.
struct RefusalCase {
  const char* name;
  std::function<std::string(const std::string& requestJson)> script;
  const char* result;
  std::vector<std::string> windows;
};

TEST_F(WebDlgTest, ApplyTextsThatAreNotAListOfSwapsOpenNothing) {
  // The size texts are built inside the page with repeat. '[' plus N − 1 spaces plus ']' is N + 1
  // characters, one over N = kMaxApplyTextBytes, while N − 2 spaces give exactly N.
  const std::string megabyte = std::to_string(CWebDlg::kMaxApplyTextBytes);
  const RefusalCase cases[] = {
      {"not JSON", [](auto&) { return "window.external.applyCloth('not json')"; }, "false", {}},
      {"object root",
       [](auto&) {
         return "window.external.applyCloth('{\"ModuleFileName\": \"a.zip\", \"ClothesInfoId\": "
                "1}')";
       },
       "false",
       {}},
      {"no usable element",
       [](auto&) { return "window.external.applyCloth('[1, \"x\", null]')"; },
       "false",
       {}},
      {"over the size cap",
       [megabyte](auto&) {
         return "window.external.applyCloth('[' + ' '.repeat(" + megabyte + " - 1) + ']')";
       },
       "false",
       {}},
      // Positive controls: the empty list at exactly the cap opens the window and succeeds;
      // usable swaps beside a skipped element run, and the page still hears false.
      {"empty list at the cap",
       [megabyte](auto&) {
         return "window.external.applyCloth('[' + ' '.repeat(" + megabyte + " - 2) + ']')";
       },
       "true",
       {"progress"}},
      {"some skipped",
       [](const std::string& json) {
         // Appends the number 5 to the demo list; the valid swaps still run, but the answer is
         // false because one element was skipped.
         return "window.external.applyCloth(JSON.stringify((" + json + ").concat([5])))";
       },
       "false",
       {"progress"}},
  };
  for (const RefusalCase& c : cases) {
    DialogWatcher watcher;
    settings::m_hSwapWnd = 0;
    EXPECT_EQ(Call(c.script(requestJson_)), c.result) << c.name;
    EXPECT_EQ(watcher.seen, c.windows) << c.name;
    // A progress window exists exactly when one was expected.
    EXPECT_EQ(settings::m_hSwapWnd != 0, !c.windows.empty()) << c.name;
  }
  // The some-skipped case applied the demo swaps, so they must be in place after the loop.
  for (const engine::ClothSwapRequest& request : demoRequests_) {
    ExpectApplied(request);
  }
}

TEST_F(WebDlgTest, WrongGameLocationOrRunningGameRefusesWithItsMessages) {
  // A bad location shows the path prompt and then the settings dialog; a running game shows only
  // its prompt. In every case the call answers false and no progress window opens.
  const std::vector<std::string> pathRefusal{std::string("message:") + kPathMessage, "settings"};
  const std::vector<std::string> runningRefusal{std::string("message:") + kRunningMessage};
  const std::string cooked = cooked_.substr(0, cooked_.size() - 1);
  struct Case {
    const char* name;
    std::function<void()> before;
    const char* script;
    std::vector<std::string> windows;
    std::function<void()> after;
  };
  // Kept so the first case can put the location back.
  const std::string gamePath = settings::g_strGamePath;
  testing_support::ChildProcess game;
  const Case cases[] = {
      {"empty location, apply", [] { settings::g_strGamePath.clear(); },
       "window.external.applyCloth('[]')", pathRefusal,
       [&] { settings::g_strGamePath = gamePath; }},
      {"no cooked folder, apply", [&] { fs::rename(cooked, cooked + ".away"); },
       "window.external.applyCloth('[]')", pathRefusal,
       [&] { fs::rename(cooked + ".away", cooked); }},
      {"no cooked folder, restore", [&] { fs::rename(cooked, cooked + ".away"); },
       "window.external.recoverAll()", pathRefusal, [&] { fs::rename(cooked + ".away", cooked); }},
      {"game running, apply",
       [&] {
         // Waits up to 10 s for the fake game's first output line, so the game is running before
         // the call. It keeps running through the restore case, whose after step stops it.
         ASSERT_TRUE(game.Start({VESTRA_FAKE_GAME_PROGRAM}));
         ASSERT_TRUE(game.ReadLine(10000).has_value());
       },
       "window.external.applyCloth('[]')", runningRefusal, [] {}},
      {"game running, restore", [] {}, "window.external.recoverAll()", runningRefusal,
       [&] { game.Stop(); }},
  };
  // Each case's after step undoes its before step, so the next case starts from a good location
  // and from no running game unless it starts one.
  for (const Case& c : cases) {
    c.before();
    DialogWatcher watcher;
    settings::m_hSwapWnd = 0;
    EXPECT_EQ(Call(c.script), "false") << c.name;
    EXPECT_EQ(watcher.seen, c.windows) << c.name;
    EXPECT_EQ(settings::m_hSwapWnd, 0u) << c.name;
    if (std::string(c.name).starts_with("game running")) {
      // The report still answers while the game runs.
      EXPECT_EQ(Evaluate(dialog_->m_wndBrowser, "typeof window.external.getCurrentClothes()"),
                "\"string\"");
    }
    c.after();
  }
  // Positive control: with the location back and no game, the same calls open the window.
  DialogWatcher watcher;
  EXPECT_EQ(Call("window.external.applyCloth('[]')"), "true");
  EXPECT_EQ(Call("window.external.recoverAll()"), "true");
  EXPECT_EQ(watcher.seen, (std::vector<std::string>{"progress", "progress"}));
}

TEST_F(WebDlgTest, TextTheSystemCodePageCannotHoldGivesFalse) {
  // Code page 936 is required; the game location is converted from UTF-8 into that code page.
  ASSERT_TRUE(platform::IsCodePageSupported(936));
  platform::SetSystemCodePage(936);
  settings::g_strGamePath = framework::FromUtf8(world_) + "game/tcls/launcher.exe";
  struct Case {
    const char* script;
    const char* result;
    bool opens;
  };
  // The first text carries an emoji written as a surrogate pair, which code page 936 cannot hold,
  // so the call answers false and no window opens. The same text with only the Chinese characters
  // can be held, and the call succeeds.
  const Case cases[] = {
      {"window.external.applyCloth('[] /* 剑灵 \\ud83d\\ude00 */')", "false", false},
      {"window.external.applyCloth('[] /* 剑灵 */')", "true", true},
  };
  for (const Case& c : cases) {
    DialogWatcher watcher;
    settings::m_hSwapWnd = 0;
    EXPECT_EQ(Call(c.script), c.result) << c.script;
    EXPECT_EQ(settings::m_hSwapWnd != 0, c.opens) << c.script;
  }
}

TEST_F(WebDlgTest, SecondCallWhileTheProgressWindowIsOpenGivesFalseAtOnce) {
  auto second = OpenPage({0, 300, 640, 480});
  DialogWatcher watcher;
  std::string during;
  std::string reportDuring;
  framework::HWND firstWindow = 0;
  // Runs while the first call's progress window is still open, after its work has ended but before
  // its close button is clicked. The second page's apply must answer false at once, and its report
  // must be an empty string.
  watcher.onProgressDone = [&](CChangeSKinPopWnd& window) {
    firstWindow = window.m_hWnd;
    during = Evaluate(second->m_wndBrowser, "window.external.applyCloth('[]')");
    reportDuring = Evaluate(second->m_wndBrowser, "window.external.getCurrentClothes()");
  };
  EXPECT_EQ(Call("window.external.recoverAll()"), "true");
  EXPECT_EQ(during, "false");
  EXPECT_EQ(reportDuring, "\"\"");
  // No second window replaced the first one's handle.
  EXPECT_EQ(settings::m_hSwapWnd, firstWindow) << "the second call opened a window";
  // Positive control: once the first call has ended, the second page's call goes through.
  watcher.onProgressDone = nullptr;
  // With the first window closed, the same call from the second page runs normally.
  EXPECT_EQ(Evaluate(second->m_wndBrowser, "window.external.applyCloth('[]')", 120000), "true");
  EXPECT_EQ(watcher.seen, (std::vector<std::string>{"progress", "progress"}));
}

TEST_F(WebDlgTest, PageGoneWhileItsCallIsOpenStillEndsCleanly) {
  DialogWatcher watcher;
  // Destroys the page, with its browser, while its own recoverAll is still waiting on the open
  // progress window.
  watcher.onProgressDone = [&](CChangeSKinPopWnd&) { dialog_.reset(); };
  bool finished = false;
  // Started without waiting, so the test can keep pumping while the page goes away. The callback
  // may or may not run, so finished is only waited for and never checked.
  dialog_->m_wndBrowser.ExecuteScript("window.external.recoverAll()",
                                      [&](bool, const std::string&) { finished = true; });
  ASSERT_TRUE(framework::PumpUntil([&] { return !dialog_ && watcher.seen.size() == 1; }, 60000));
  // No bridge call may remain open in any web view once the page is gone.
  EXPECT_TRUE(
      framework::PumpUntil([] { return framework::CWebView::OpenCallCount() == 0; }, 10000));
  framework::PumpUntil([&] { return finished; }, 2000);
  // A new page works as before.
  watcher.onProgressDone = nullptr;
  dialog_ = OpenPage({0, 0, 640, 300});
  EXPECT_EQ(Call("window.external.recoverAll()"), "true");
}

TEST_F(WebDlgTest, FrameFromAnotherOriginCannotReachTheEngine) {
  const std::string frameUrl =
      "http://localhost:" + std::to_string(server_->port()) + "/frame.html";
  Evaluate(dialog_->m_wndBrowser, "var f = document.createElement('iframe'); f.src = '" + frameUrl +
                                      "'; document.body.appendChild(f); 0");
  // The frame reports "blocked" when reaching parent.external throws, and 403 as the bridge
  // request's status; WaitForValue polls until that report arrives.
  EXPECT_EQ(web_test::WaitForValue(dialog_->m_wndBrowser, "window.frameReports.join('|')",
                                   "\"blocked 403\""),
            "\"blocked 403\"");
  EXPECT_EQ(settings::m_hSwapWnd, 0u) << "the frame's call opened a progress window";
  // Positive control: the page's own call does.
  DialogWatcher watcher;
  EXPECT_EQ(Call("window.external.applyCloth('[]')"), "true");
  EXPECT_NE(settings::m_hSwapWnd, 0u);
}

TEST_F(WebDlgTest, HostRulesKeepKeysMenuAndDropsFromThePage) {
  framework::CWebView& view = dialog_->m_wndBrowser;
  host_->SetForegroundWindow();
  framework::PumpFor(200);
  // (60,25) falls inside the text input, which the page's style places at x 10–210 and y 10–40.
  web_test::ClickPage(view, 60, 25);
  framework::PumpFor(200);
  gui_test::TypeText("abc");
  EXPECT_EQ(web_test::WaitForValue(view, "document.getElementById('field').value", "\"abc\"", 3000),
            "\"abc\"");
  // F5, Enter, Escape and F1 must not reach the page's key log, reload the page, submit the form
  // or end either window; the d typed after them shows that keys still flow.
  gui_test::PressKey(XK_F5);
  gui_test::PressKey(XK_Return);
  gui_test::PressKey(XK_Escape);
  gui_test::PressKey(XK_F1);
  gui_test::TypeText("d");
  framework::PumpFor(500);
  EXPECT_EQ(Evaluate(view, "window.keys.join(' ')"), "\"a b c d\"");
  EXPECT_EQ(view.GetLocationURL(), server_->url("page.html"));
  EXPECT_TRUE(dialog_->IsWindowVisible());
  EXPECT_FALSE(host_->HasEnded());
  EXPECT_TRUE(dialog_->ended.empty());

  // Popups are counted first, so a right click that opened a context menu would raise the number.
  const int popups = web_test::VisiblePopups();
  web_test::RightClickPage(view, 300, 200);
  EXPECT_EQ(web_test::VisiblePopups(), popups);
  EXPECT_FALSE(view.IsDropTarget());
  web_test::SaveScreenshot("bridge_page");

  // The page's OK and Cancel buttons reach the dialog.
  web_test::ClickPage(view, 60, 75);
  web_test::ClickPage(view, 180, 75);
  // (60,75) is inside ButtonOK at x 10–110, y 60–90, and (180,75) is inside ButtonCancel at x
  // 130–230; this waits up to 3 s for both notes.
  framework::PumpUntil([&] { return dialog_->ended.size() == 2; }, 3000);
  EXPECT_EQ(dialog_->ended, (std::vector<std::string>{"OK", "Cancel"}));
}

}  // namespace
