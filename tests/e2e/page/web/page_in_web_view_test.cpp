#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "bridge/web_dlg.h"
#include "framework/text_encoding.h"
#include "gui/bridge/progress_test_helpers.h"
#include "gui/web/web_view_helpers.h"
#include "platform/window_messages.h"
#include "support/child_process.h"
#include "support/service_peer.h"
#include "ui/message_dlg.h"
#include "ui/set_dlg.h"

namespace {

namespace fs = std::filesystem;
using framework::CWnd;
using web_test::Evaluate;

constexpr const char* kPathMessage = "游戏路径不正常,请重新设置路径";
constexpr const char* kRunningMessage =
    "游戏正在运行中,请退出游戏后,再尝试生成模型,避免服装模式错误．";
// The page's area in the main window.
constexpr int kPageWidth = 817;
constexpr int kPageHeight = 323;
// A script call may wait for a whole batch in the progress window.
constexpr int kCallTimeout = 180000;

// The modal windows that open while the page works, in order, each closed the way a player
// would with a real click: a message box with OK, the settings dialog with Cancel, the progress
// window with its close button once its worker has finished.
class ModalCloser {
 public:
  ModalCloser() { m_source = g_timeout_add(50, &ModalCloser::Tick, this); }
  ~ModalCloser() { g_source_remove(m_source); }
  ModalCloser(const ModalCloser&) = delete;
  ModalCloser& operator=(const ModalCloser&) = delete;

  std::vector<std::string> seen;
  // Runs when a progress window has finished its work, before its close button is clicked.
  std::function<void(CChangeSKinPopWnd&)> onProgressDone;

 private:
  static gboolean Tick(gpointer data) {
    auto* self = static_cast<ModalCloser*>(data);
    if (!self->m_busy) {
      self->m_busy = true;
      self->Look();
      self->m_busy = false;
    }
    return G_SOURCE_CONTINUE;
  }

  template <typename Dialog>
  Dialog* Find(const char* titleUtf8) {
    const framework::HWND handle =
        platform::FindOwnWindow(framework::kClassDialog, framework::FromUtf8(titleUtf8));
    auto* dialog = dynamic_cast<Dialog*>(CWnd::FromHandle(handle));
    return dialog && m_closed.count(handle) == 0 && dialog->IsWindowVisible() ? dialog : nullptr;
  }

  void Close(framework::CDialog& dialog, int buttonId) {
    m_closed.insert(dialog.m_hWnd);
    gui_test::WaitShown(dialog);
    if (CWnd* button = dialog.GetDlgItem(buttonId)) {
      progress_test::ClickCentre(*button);
    }
  }

  void Look() {
    const framework::HWND progressHandle = settings::m_hSwapWnd;
    auto* progress = dynamic_cast<CChangeSKinPopWnd*>(CWnd::FromHandle(progressHandle));
    if (progress && m_closed.count(progressHandle) == 0) {
      if (m_noted.insert(progressHandle).second) {
        seen.push_back("progress");
      }
      if (progress->IsWorkerFinished()) {
        gui_test::WaitShown(*progress);
        seen.push_back("completion:" + framework::ToUtf8(progress->CompletionText()));
        if (onProgressDone) {
          onProgressDone(*progress);
        }
        Close(*progress, CChangeSKinPopWnd::kCloseButtonId);
      }
      return;
    }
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
  std::set<framework::HWND> m_closed;
  std::set<framework::HWND> m_noted;
};

// A text as a script string literal.
std::string ScriptText(const std::string& text) {
  std::string literal = "'";
  for (const char c : text) {
    if (c == '\'' || c == '\\') literal += '\\';
    literal += c;
  }
  return literal + "'";
}

// The costume page of a demo world, served by vestra-server, in the costume page's dialog at the
// size the main window gives it; the engine works on the world's game folder with the packs
// that nginx serves.
class PageInWebViewTest : public progress_test::ProgressWindowTest {
 protected:
  void SetUp() override {
    ProgressWindowTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    pageServer_ = std::make_unique<testing_support::ServicePeer>(world_ + "server",
                                                                 folder_ / "vestra-server.log");
    ASSERT_TRUE(pageServer_->started());
    pageUrl_ = pageServer_->base() + "Clothes/ClothesChange.aspx";
    host_ = std::make_unique<web_test::HostWindow>();
    host_->MoveWindow(20, 20, kPageWidth + 4, kPageHeight + 4);
    host_->ShowWindow(framework::SW_SHOW);
    dialog_ = std::make_unique<CWebDlg>(pageUrl_, host_.get());
    dialog_->m_strWebDataFolder.clear();
    ASSERT_TRUE(dialog_->Create(CWebDlg::IDD, host_.get()));
    dialog_->MoveWindow(2, 2, kPageWidth, kPageHeight);
    dialog_->ShowWindow(framework::SW_SHOW);
    ASSERT_TRUE(framework::PumpUntil(
        [&] { return !view().IsLoading() && view().GetLocationURL() == pageUrl_; }, 20000));
    // The catalogue has arrived and the first body's outfits are drawn.
    ASSERT_EQ(web_test::WaitForValue(
                  view(), "document.querySelectorAll('#fromCards .card').length > 0", "true"),
              "true");
    settings::m_hSwapWnd = 0;
    // Every script error from here on is noted; the page must raise none.
    ASSERT_EQ(Value("window.pageErrors = []; window.addEventListener('error', function (e) { "
                    "window.pageErrors.push(e.message); }); window.pageErrors.length"),
              "0");
  }

  void TearDown() override {
    if (dialog_ && !HasFatalFailure()) {
      EXPECT_EQ(Value("window.pageErrors ? window.pageErrors.join(' | ') : ''"), "\"\"");
      // The page's handlers catch their own faults and say so; none may have had one.
      EXPECT_EQ(Value("document.getElementById('result').textContent.indexOf('页面出了点问题')"),
                "-1");
    }
    dialog_.reset();
    host_.reset();
    pageServer_.reset();
    ProgressWindowTest::TearDown();
  }

  framework::CWebView& view() { return dialog_->m_wndBrowser; }

  std::string Value(const std::string& script) { return Evaluate(view(), script, kCallTimeout); }

  // A real click on the centre of the first element that matches the selector (and has that
  // text, when one is given); false when there is none.
  bool Click(const std::string& selector, const std::string& text = "") {
    const std::string point = Value(
        "(function () { var found = Array.prototype.filter.call(document.querySelectorAll(" +
        ScriptText(selector) + "), function (e) { return " + ScriptText(text) +
        " === '' || e.textContent.trim() === " + ScriptText(text) +
        "; })[0]; if (!found) return null; found.scrollIntoView({block: 'nearest'}); "
        "var r = found.getBoundingClientRect(); return Math.round(r.left + r.width / 2) + ',' + "
        "Math.round(r.top + r.height / 2); })()");
    int x = 0;
    int y = 0;
    if (std::sscanf(point.c_str(), "\"%d,%d\"", &x, &y) != 2) {
      ADD_FAILURE() << "no element " << selector << " " << text << ": " << point;
      return false;
    }
    web_test::ClickPage(view(), x, y);
    return true;
  }

  // Picks the body, the outfit to replace and the look to show, and queues the swap.
  void QueueSwap(const engine::ClothSwapRequest& swap) {
    Click("#races .chip", framework::ToUtf8(swap.Race));
    Click("#genders .chip", framework::ToUtf8(swap.Gender));
    Click("#fromCards .card", framework::ToUtf8(swap.FormClothesName));
    Click("#toCards .card", framework::ToUtf8(swap.ToClothesName));
    Click("#add");
  }

  // What the page shows as the outcome of its last call: "done", "failed" or "info".
  std::string Outcome() { return Value("document.getElementById('result').dataset.outcome"); }

  // Clicks the button and waits until the page shows the outcome of the call it started. The
  // outcome of an earlier call is cleared first, so that it cannot be taken for this one.
  std::string ClickAndWaitForOutcome(const std::string& button) {
    Value("delete document.getElementById('result').dataset.outcome");
    if (!Click(button)) {
      return "<no button>";
    }
    std::string outcome;
    framework::PumpUntil(
        [&] {
          outcome = Outcome();
          return outcome == "\"done\"" || outcome == "\"failed\"";
        },
        kCallTimeout);
    return outcome;
  }

  std::string ResultText() { return Value("document.getElementById('result').textContent"); }

  std::vector<std::string> CurrentEntries() {
    const std::string joined = Value(
        "Array.prototype.map.call(document.querySelectorAll('#current .entry'), function (e) { "
        "return e.textContent; }).join('|')");
    std::vector<std::string> entries;
    const std::string inner = joined.size() >= 2 ? joined.substr(1, joined.size() - 2) : "";
    for (std::size_t start = 0; !inner.empty() && start <= inner.size();) {
      const std::size_t end = std::min(inner.find('|', start), inner.size());
      entries.push_back(inner.substr(start, end - start));
      start = end + 1;
    }
    return entries;
  }

  // The "HZ" elements of the state file, each as its attribute text.
  std::vector<std::string> StateEntries() const {
    const std::string state = testing_support::ReadBytes(home_ + "usedcloth.data");
    std::vector<std::string> entries;
    const std::regex element(R"(<HZ\s[^>]*>)");
    for (auto it = std::sregex_iterator(state.begin(), state.end(), element);
         it != std::sregex_iterator(); ++it) {
      entries.push_back(it->str());
    }
    return entries;
  }

  // Keeps a picture of the page as it is on the screen as a test artefact, and returns its
  // pixels.
  GdkPixbuf* ShootPage(const std::string& name) {
    framework::CRect rect;
    dialog_->GetWindowRect(&rect);
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.left, rect.top,
                                                 rect.Width(), rect.Height());
    EXPECT_NE(shot, nullptr);
    if (shot) {
      fs::create_directories(VESTRA_ARTIFACT_DIR);
      EXPECT_TRUE(gdk_pixbuf_save(shot,
                                  (std::string(VESTRA_ARTIFACT_DIR) + "/" + name + ".png").c_str(),
                                  "png", nullptr, nullptr));
    }
    return shot;
  }

  std::unique_ptr<testing_support::ServicePeer> pageServer_;
  std::string pageUrl_;
  std::unique_ptr<web_test::HostWindow> host_;
  std::unique_ptr<CWebDlg> dialog_;
};

uint32_t PixelAt(GdkPixbuf* picture, int x, int y) {
  const guchar* p = gdk_pixbuf_read_pixels(picture) + y * gdk_pixbuf_get_rowstride(picture) +
                    x * gdk_pixbuf_get_n_channels(picture);
  return static_cast<uint32_t>((p[0] << 16) | (p[1] << 8) | p[2]);
}

bool IsDeepRed(uint32_t pixel) {
  const int red = static_cast<int>(pixel >> 16);
  return red > static_cast<int>((pixel >> 8) & 0xFF) + 40 &&
         red > static_cast<int>(pixel & 0xFF) + 40;
}

TEST_F(PageInWebViewTest, PlayerQueuesEverySwapAppliesWithAClickAndRestores) {
  // Connected to the tool: no notice, nothing in force yet.
  EXPECT_EQ(Value("document.getElementById('notice').hidden"), "true");
  EXPECT_TRUE(CurrentEntries().empty());
  for (const engine::ClothSwapRequest& swap : demoRequests_) {
    QueueSwap(swap);
  }
  EXPECT_EQ(Value("document.querySelectorAll('#queue .entry').length"),
            std::to_string(demoRequests_.size()));

  // The catalogue as the player sees it: the title band, pictures of outfits, the queue.
  GdkPixbuf* shot = ShootPage("costume_page");
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(gdk_pixbuf_get_width(shot), kPageWidth);
  EXPECT_TRUE(IsDeepRed(PixelAt(shot, 400, 5))) << std::hex << PixelAt(shot, 400, 5);
  EXPECT_FALSE(IsDeepRed(PixelAt(shot, 400, 300))) << std::hex << PixelAt(shot, 400, 300);
  g_object_unref(shot);

  ModalCloser closer;
  closer.onProgressDone = [](CChangeSKinPopWnd&) {
    web_test::SaveScreenshot("costume_page_apply");
  };
  EXPECT_EQ(ClickAndWaitForOutcome("#apply"), "\"done\"");
  EXPECT_EQ(ResultText(), "\"换装完成：列表中的换装已全部生效。\"");
  EXPECT_EQ(closer.seen, (std::vector<std::string>{
                             "progress", std::string("completion:") + progress_test::kApplyDone}));
  // The game holds every pack's files with the originals kept beside them, and the state file
  // records each swap.
  const std::vector<std::string> state = StateEntries();
  ASSERT_EQ(state.size(), demoRequests_.size());
  for (const engine::ClothSwapRequest& swap : demoRequests_) {
    SCOPED_TRACE(swap.ModuleFileName);
    ExpectApplied(swap);
    const std::string id = "ClothId=\"" + swap.ClothesInfoId + "\"";
    const std::string pack = "FileNAME=\"" + swap.ModuleFileName + "\"";
    EXPECT_EQ(std::count_if(state.begin(), state.end(),
                            [&](const std::string& entry) {
                              return entry.find(id) != std::string::npos &&
                                     entry.find(pack) != std::string::npos;
                            }),
              1);
  }
  // The page shows the swaps in force from the tool's report.
  std::vector<std::string> current = CurrentEntries();
  ASSERT_EQ(current.size(), demoRequests_.size());
  for (const engine::ClothSwapRequest& swap : demoRequests_) {
    const std::string line = framework::ToUtf8(swap.Race + "·" + swap.Gender +
                                               swap.FormClothesName + " → " + swap.ToClothesName);
    EXPECT_NE(std::find(current.begin(), current.end(), line), current.end()) << line;
  }

  closer.onProgressDone = nullptr;
  EXPECT_EQ(ClickAndWaitForOutcome("#restore"), "\"done\"");
  EXPECT_EQ(ResultText(), "\"还原完成：游戏已恢复原本的服装。\"");
  for (const engine::ClothSwapRequest& swap : demoRequests_) {
    ExpectUntouched(swap);
  }
  EXPECT_EQ(progress_test::Snapshot(cooked_), original_);
  EXPECT_TRUE(CurrentEntries().empty());
  EXPECT_EQ(Value("document.querySelectorAll('#queue .entry').length"), "0");
}

TEST_F(PageInWebViewTest, RefusedCallsShowFailureAndLeaveTheGameAlone) {
  QueueSwap(demoRequests_.front());
  const std::vector<std::string> pathRefusal{std::string("message:") + kPathMessage, "settings"};
  const std::vector<std::string> runningRefusal{std::string("message:") + kRunningMessage};
  const std::string gamePath = settings::g_strGamePath;
  testing_support::ChildProcess game;
  struct Case {
    const char* name;
    std::function<void()> before;
    const char* button;
    std::vector<std::string> windows;
    std::function<void()> after;
  };
  const Case cases[] = {
      {"game running, apply",
       [&] {
         ASSERT_TRUE(game.Start({VESTRA_FAKE_GAME_PROGRAM}));
         ASSERT_TRUE(game.ReadLine(10000).has_value());
       },
       "#apply", runningRefusal, [] {}},
      {"game running, restore", [] {}, "#restore", runningRefusal, [&] { game.Stop(); }},
      {"empty location, apply", [] { settings::g_strGamePath.clear(); }, "#apply", pathRefusal,
       [&] { settings::g_strGamePath = gamePath; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    ModalCloser closer;
    settings::m_hSwapWnd = 0;
    EXPECT_EQ(ClickAndWaitForOutcome(c.button), "\"failed\"");
    EXPECT_NE(ResultText().find("游戏文件没有丢失"), std::string::npos) << ResultText();
    EXPECT_EQ(closer.seen, c.windows);
    EXPECT_EQ(settings::m_hSwapWnd, 0u);
    EXPECT_EQ(progress_test::Snapshot(cooked_), original_);
    EXPECT_FALSE(fs::exists(home_ + "usedcloth.data"));
    c.after();
  }
  // Texts that are no list of swaps, sent by a page script: false, and no progress window.
  for (const char* text : {"'not json'", "'{\"ModuleFileName\": \"renzu_nan_0101.zip\"}'"}) {
    SCOPED_TRACE(text);
    ModalCloser closer;
    settings::m_hSwapWnd = 0;
    EXPECT_EQ(Value(std::string("window.external.applyCloth(") + text + ")"), "false");
    framework::PumpFor(300);
    EXPECT_TRUE(closer.seen.empty());
    EXPECT_EQ(settings::m_hSwapWnd, 0u);
  }
  EXPECT_EQ(progress_test::Snapshot(cooked_), original_);

  // Positive control: the same click with the game closed and the location set applies.
  ModalCloser closer;
  EXPECT_EQ(ClickAndWaitForOutcome("#apply"), "\"done\"");
  ASSERT_FALSE(closer.seen.empty());
  EXPECT_EQ(closer.seen.front(), "progress");
  ExpectApplied(demoRequests_.front());
}

TEST_F(PageInWebViewTest, TypingWorksAndEnterF5AndTheRightButtonDoNothingHarmful) {
  QueueSwap(demoRequests_.front());
  // Positive control of the error watch that every test ends with.
  Value("setTimeout(function () { throw new Error('seen'); }, 0); 0");
  EXPECT_NE(web_test::WaitForValue(view(), "window.pageErrors.length", "1", 3000), "0");
  Value("window.pageErrors = []");
  // A mark that a reload of the page would wipe.
  ASSERT_EQ(Value("window.pageMark = 'still here'"), "\"still here\"");
  host_->SetForegroundWindow();
  framework::PumpFor(200);
  ASSERT_TRUE(Click("#search"));
  gui_test::TypeText("zz");
  EXPECT_EQ(
      web_test::WaitForValue(view(), "document.getElementById('search').value", "\"zz\"", 3000),
      "\"zz\"");
  // The search filters the cards: no outfit is called "zz".
  EXPECT_EQ(Value("document.querySelectorAll('#fromCards .card').length"), "0");
  gui_test::PressKey(XK_Return);
  gui_test::PressKey(XK_F5);
  gui_test::PressKeyWith(XK_Control_L, XK_r);
  gui_test::PressKey(XK_BackSpace);
  gui_test::PressKey(XK_BackSpace);
  EXPECT_EQ(web_test::WaitForValue(view(), "document.getElementById('search').value", "\"\"", 3000),
            "\"\"");
  EXPECT_EQ(Value("document.querySelectorAll('#fromCards .card').length"), "1");
  // Enter on the focused apply button is no click either.
  Value("document.getElementById('apply').focus()");
  gui_test::PressKey(XK_Return);
  const int popups = web_test::VisiblePopups();
  web_test::RightClickPage(view(), 400, 200);
  framework::PumpFor(500);
  EXPECT_EQ(web_test::VisiblePopups(), popups);

  EXPECT_EQ(Value("window.pageMark"), "\"still here\"");
  EXPECT_EQ(view().GetLocationURL(), pageUrl_);
  EXPECT_EQ(Value("document.querySelectorAll('#queue .entry').length"), "1");
  EXPECT_EQ(settings::m_hSwapWnd, 0u);
  EXPECT_EQ(progress_test::Snapshot(cooked_), original_);
  EXPECT_TRUE(dialog_->IsWindowVisible());
  EXPECT_FALSE(host_->HasEnded());
}

// The page shown without the tool (in a plain web view, as in any browser): it says so, still
// shows the catalogue, and its buttons stay off.
TEST_F(PageInWebViewTest, WithoutTheToolThePageSaysSoAndStillShowsTheCatalogue) {
  framework::CWebView plain;
  ASSERT_TRUE(plain.Create({0, 0, kPageWidth, kPageHeight}, host_.get(), 4001, ""));
  ASSERT_TRUE(web_test::Load(plain, pageUrl_));
  EXPECT_EQ(
      web_test::WaitForValue(plain, "document.querySelectorAll('#fromCards .card').length", "1"),
      "1");
  EXPECT_EQ(Evaluate(plain, "document.getElementById('notice').hidden"), "false");
  EXPECT_NE(Evaluate(plain, "document.getElementById('notice').textContent").find("Vestra"),
            std::string::npos);
  for (const char* button : {"apply", "restore"}) {
    EXPECT_EQ(Evaluate(plain, std::string("document.getElementById('") + button + "').disabled"),
              "true")
        << button;
  }
  // The page's own click handlers run without the tool and report instead of throwing.
  for (const char* button : {"apply", "restore"}) {
    EXPECT_EQ(Evaluate(plain, std::string("var b = document.getElementById('") + button +
                                  "'); b.disabled = false; b.click(); "
                                  "document.getElementById('result').textContent"),
              "\"需要在 Vestra 中打开本页才能换装。\"")
        << button;
  }
  // Positive control: in the costume page's dialog the notice stays hidden.
  EXPECT_EQ(Value("document.getElementById('notice').hidden"), "true");
}

// A host's own catalogue: two looks for one outfit, and entries the page must pass over (an
// outfit without a name, swaps naming no outfit, a costume id that is no integer, a swap across
// bodies).
constexpr const char* kHostCatalogue = R"({
  "races": ["人族"], "genders": ["男", 7],
  "outfits": [
    {"id": "a", "race": "人族", "gender": "男", "name": "天命战袍", "picture": "pictures/outfit-01.png"},
    {"id": "b", "race": "人族", "gender": "男", "name": "紫霞仙衣", "picture": "pictures/outfit-02.png"},
    {"id": "c", "race": "人族", "gender": "男", "name": "赤焰甲", "picture": "pictures/outfit-06.png"},
    {"id": "d", "race": "人族", "gender": "女", "name": "青衫"},
    {"id": "e", "race": "人族", "gender": "男"},
    "not an outfit"
  ],
  "swaps": [
    {"from": "a", "to": "b", "pack": "renzu_nan_0101.zip", "clothesId": 101},
    {"from": "a", "to": "c", "pack": "renzu_nv_0303.zip", "clothesId": 303},
    {"from": "a", "to": "x", "pack": "renzu_nv_0303.zip", "clothesId": 304},
    {"from": "a", "to": "b", "pack": "renzu_nv_0303.zip", "clothesId": "305"},
    {"from": "a", "to": "d", "pack": "renzu_nv_0303.zip", "clothesId": 306},
    null
  ]
})";

TEST_F(PageInWebViewTest, HostCatalogueIsReadWithCareAndANewPickReplacesTheQueuedSwapOfItsBody) {
  testing_support::WriteBytes(world_ + "server/Clothes/clothes.json", kHostCatalogue);
  ASSERT_TRUE(web_test::Load(view(), pageUrl_));
  ASSERT_EQ(
      web_test::WaitForValue(view(), "document.querySelectorAll('#toCards .card').length", "2"),
      "2");
  EXPECT_EQ(Value("Array.prototype.map.call(document.querySelectorAll('.card-name'), "
                  "function (e) { return e.textContent; }).join(' ')"),
            "\"天命战袍 紫霞仙衣 赤焰甲\"");
  EXPECT_EQ(Value("document.querySelectorAll('#genders .chip').length"), "2");

  Click("#toCards .card", "紫霞仙衣");
  Click("#add");
  EXPECT_EQ(ResultText(), "\"已加入换装列表。\"");
  Click("#toCards .card", "赤焰甲");
  Click("#add");
  EXPECT_EQ(ResultText(), "\"同一体型只保留一套换装，已用新的选择替换。\"");
  EXPECT_EQ(Value("Array.prototype.map.call(document.querySelectorAll('#queue .entry'), "
                  "function (e) { return e.textContent; }).join('|')"),
            "\"人族·男天命战袍 → 赤焰甲\"");

  ModalCloser closer;
  EXPECT_EQ(ClickAndWaitForOutcome("#apply"), "\"done\"");
  // The tool got the last pick alone, for the body it was made on.
  const engine::ClothSwapRequest picked{
      "renzu_nv_0303.zip", "303", "天命战袍", "赤焰甲", "男", "人族"};
  ExpectApplied(picked);
  ExpectUntouched(demoRequests_.front());
  const std::vector<std::string> state = StateEntries();
  ASSERT_EQ(state.size(), 1u);
  EXPECT_NE(state.front().find("Race=\"人族\""), std::string::npos) << state.front();
  EXPECT_NE(state.front().find("Gender=\"男\""), std::string::npos) << state.front();
  EXPECT_EQ(CurrentEntries(), (std::vector<std::string>{"人族·男天命战袍 → 赤焰甲"}));
}

// A catalogue that is missing or not JSON: the page says so and stays usable.
TEST_F(PageInWebViewTest, PageWithoutAReadableCatalogueSaysSo) {
  for (const char* catalogue : {"", "{ not json"}) {
    SCOPED_TRACE(catalogue);
    const std::string path = world_ + "server/Clothes/clothes.json";
    if (*catalogue) {
      testing_support::WriteBytes(path, catalogue);
    } else {
      fs::remove(path);
    }
    ASSERT_TRUE(web_test::Load(view(), pageUrl_));
    EXPECT_EQ(web_test::WaitForValue(view(), "document.getElementById('result').textContent",
                                     "\"服装目录加载失败，请稍后刷新页面。\""),
              "\"服装目录加载失败，请稍后刷新页面。\"");
    EXPECT_EQ(Value("document.querySelectorAll('.card').length"), "0");
    EXPECT_EQ(Value("document.getElementById('restore').disabled"), "false");
  }
}

}  // namespace
