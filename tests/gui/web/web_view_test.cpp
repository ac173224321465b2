/*
 * Tests a web view's script bridge and input handling end to end: each test serves pages from a
 * loopback nginx instance, loads them into views placed in a shown host window, and checks the
 * outcome through evaluated scripts, the list of host methods that ran, and real X input. The
 * fixture's Methods list is the host side of window.external, and each handler appends its name to
 * calls_, so a test compares that list to see which calls reached the host. The modal method runs
 * a nested modal loop that a timer ends, and duringModal_ lets a test act inside that loop.
 * WebViewKeysTest reuses the fixture to type into a page with and without a swallowed-key list.
 */
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "web_view_helpers.h"

namespace {

using framework::CWebView;
using web_test::Evaluate;
using web_test::HostWindow;
using web_test::Load;

// Control id given to every view's Create, including when two views share one host.
constexpr int kViewId = 700;

// A page with an input field at a known place, a form around it whose submission navigates, an
// iframe slot and a log of the keys the page saw.
constexpr const char* kTopPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>
body { margin: 0; } #field { position: absolute; left: 10px; top: 10px; width: 200px;
height: 30px; } #frame { position: absolute; left: 10px; top: 60px; width: 300px; height: 80px; }
</style></head><body>
<form action="submitted.html"><input id="field" name="q" autocomplete="off"></form>
<script>
window.keys = [];
document.addEventListener('keydown', function (e) {
  window.keys.push((e.ctrlKey && e.key !== 'Control' ? 'C-' : '') + e.key);
}, true);
window.frameReports = [];
window.addEventListener('message', function (e) { window.frameReports.push(e.data); });
function forge(method, url, body) {
  var request = new XMLHttpRequest();
  try {
    request.open(method, url, false);
    request.send(body);
    return request.status;
  } catch (error) {
    return 'error';
  }
}
</script></body></html>)";

// Served from another origin and shown in the top page: it reports what it can reach.
constexpr const char* kFramePage = R"(<!DOCTYPE html>
<html><body><script>
var report = {};
report.external = typeof (window.external && window.external.yes);
try {
  report.parentCall = String(parent.external.yes());
} catch (error) {
  report.parentCall = 'blocked';
}
function post(body) {
  var request = new XMLHttpRequest();
  try {
    request.open('POST', 'vestra-bridge://bridge/call/yes', false);
    request.send(body);
    return request.status;
  } catch (error) {
    return 'error';
  }
}
report.withoutToken = post('\n');
report.guessedToken = post('0123456789abcdef0123456789abcdef\n');
parent.postMessage(JSON.stringify(report), '*');
</script></body></html>)";

class WebViewTest : public gui_test::GuiTest {
 protected:
  // The pages are written before any test body runs, and a failed ASSERT here stops the test
  // before its body. The host is moved to (40, 40) and shown so that PagePoint's screen points
  // fall inside a visible window that real X clicks can hit.
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_TRUE(server_.started());
    testing_support::WriteBytes(server_.root() + "top.html", kTopPage);
    testing_support::WriteBytes(server_.root() + "frame.html", kFramePage);
    testing_support::WriteBytes(server_.root() + "submitted.html",
                                "<!DOCTYPE html><html><body>submitted</body></html>");
    // A zero handle means the constructor's CreateIndirect made no window.
    ASSERT_NE(host_.m_hWnd, 0u);
    host_.MoveWindow(40, 40, 640, 480);
    host_.ShowWindow(framework::SW_SHOW);
  }

  // A view filling most of the host, with the test's methods when withObject is set.
  std::unique_ptr<CWebView> MakeView(bool withObject,
                                     const framework::CRect& rect = {0, 0, 640, 300}) {
    // A failed Create is only recorded with EXPECT, so the view is still returned and the test
    // goes on; the default rect's height of 300 leaves the band from 300 to 480 free for a second
    // view.
    auto view = std::make_unique<CWebView>();
    EXPECT_TRUE(view->Create(rect, &host_, kViewId, ""));
    if (withObject) {
      // The object is attached after Create, so the view's window exists first.
      view->SetExternalObject("external", Methods());
    }
    return view;
  }

  std::vector<CWebView::ExternalMethod> Methods() {
    using Type = CWebView::ResultType;
    // Each entry gives a name, a result type, a flag and a handler; echo is the only entry with
    // the flag set and the only handler that uses its argument. Boolean handlers answer with the
    // text "true" or "false".
    return {
        {"yes", Type::Boolean, false, [this](const std::string&) { return Called("yes"); }},
        {"no", Type::Boolean, false,
         [this](const std::string&) {
           // Records the call like the others but answers "false" instead of Called's "true".
           Called("no");
           return std::string("false");
         }},
        {"echo", Type::Text, true,
         [this](const std::string& argument) {
           Called("echo");
           // The prefix adds two characters to the page-side length, which the oversized-argument
           // test counts on: an argument of N characters comes back with length N + 2.
           return "回:" + argument;
         }},
        {"modal", Type::Boolean, false,
         [this](const std::string&) {
           Called("modal");
           // "true" only when the dialog ended with the 7 that the timer in RunModalThenAnswer
           // passes to EndDialog.
           return std::string(RunModalThenAnswer() == 7 ? "true" : "false");
         }},
    };
  }

  // Returns "true" so that the yes handler can hand it straight back as its answer.
  std::string Called(const std::string& name) {
    calls_.push_back(name);
    return "true";
  }

  // A modal window that a timer ends with 7 while the page waits.
  int RunModalThenAnswer() {
    // Its own template id, distinct from the host's 9401, with the host's style.
    static constexpr resources::DialogTemplate kModal{9402, web_test::kHostStyle, 120, 60, "Modal",
                                                      {}};
    framework::CDialog modal;
    modal.InitModalIndirect(&kModal, &host_);
    // Fires after 300 ms inside DoModal's loop; it captures the local dialog by reference, which
    // is valid only while DoModal below is still running, and it is this lambda that ends that
    // loop.
    gui_test::RunLater(300, [&modal, this] {
      // Empty in most tests; the closing-view test sets it to destroy the view while the call is
      // open.
      if (duringModal_) {
        duringModal_();
      }
      modal.EndDialog(7);
    });
    return static_cast<int>(modal.DoModal());
  }

  std::string Url(const std::string& name) const { return server_.url(name); }
  // The same server under another host name: another origin.
  std::string OtherOriginUrl(const std::string& name) const {
    return "http://localhost:" + std::to_string(server_.port()) + "/" + name;
  }

  // Declared before host_, so the server is built first and torn down last.
  net_testing::NginxPeer server_;
  HostWindow host_;
  // Names of host methods in the order they ran; gtest builds a fresh fixture for each test, so
  // the list starts empty.
  std::vector<std::string> calls_;
  // Run by the modal timer before it ends the dialog, when set.
  std::function<void()> duringModal_;
};

// Cases run in order against one page, so calls_ records them in the same order.
TEST_F(WebViewTest, PageCallsGetRealBooleansAndTextsBothWaysInChinese) {
  auto view = MakeView(true);
  ASSERT_TRUE(Load(*view, Url("top.html")));
  struct Case {
    const char* script;
    const char* expected;
  };
  const Case cases[] = {
      {"typeof window.external.yes()", "\"boolean\""},
      {"window.external.yes()", "true"},
      {"window.external.no()", "false"},
      {"typeof window.external.echo('x')", "\"string\""},
      {"window.external.echo('剑灵 换装 ok')", "\"回:剑灵 换装 ok\""},
      {"window.external.echo(42)", "\"回:42\""},
      // An argument that cannot become text fails the call, never the page's script.
      {"window.external.echo({toString: function () { throw new Error('x'); }})", "\"\""},
      // The call returns only after the host's modal window has ended.
      {"window.external.modal()", "true"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Evaluate(*view, c.script), c.expected) << c.script;
  }
  // Seven entries for eight scripts: the echo whose argument's toString throws never reaches the
  // host, leaving three echoes from the typeof, the text and the number 42.
  EXPECT_EQ(calls_,
            (std::vector<std::string>{"yes", "yes", "no", "echo", "echo", "echo", "modal"}));
  // No bridge call is left open once the modal call has returned.
  EXPECT_EQ(CWebView::OpenCallCount(), 0);
}

TEST_F(WebViewTest, FrameFromAnotherOriginFindsNoObjectAndIsRefused) {
  auto view = MakeView(true);
  ASSERT_TRUE(Load(*view, Url("top.html")));
  // Positive control: the top document reaches the host.
  EXPECT_EQ(Evaluate(*view, "window.external.yes()"), "true");
  ASSERT_EQ(calls_.size(), 1u);
  // The trailing 0 makes the script's value a plain number instead of the new element; the value
  // is not checked.
  Evaluate(*view,
           "var f = document.createElement('iframe'); f.id = 'frame'; f.src = "
           "'" +
               OtherOriginUrl("frame.html") + "'; document.body.appendChild(f); 0");
  // The frame posts its report once, so a length of "1" means the report has arrived; this waits
  // up to the default 10 s.
  const std::string report = web_test::WaitForValue(*view, "window.frameReports.length", "1");
  ASSERT_EQ(report, "1");
  // The report is a JSON string inside JSON text, hence the escaped quotes: no object in the
  // frame, no reach into the parent's object, and 403 for both posts.
  EXPECT_EQ(Evaluate(*view, "window.frameReports[0]"),
            R"("{\"external\":\"undefined\",\"parentCall\":\"blocked\",\"withoutToken\":403,)"
            R"(\"guessedToken\":403}")");
  EXPECT_EQ(calls_.size(), 1u) << "a call from the frame reached the host";
}

TEST_F(WebViewTest, RequestsOutsideTheRulesAreRefusedWithoutReachingTheHost) {
  auto view = MakeView(true);
  // A second view without the object, placed below the first, to show that the token alone does
  // not open the bridge.
  auto plain = MakeView(false, {0, 300, 640, 480});
  ASSERT_TRUE(Load(*view, Url("top.html")));
  ASSERT_TRUE(Load(*plain, Url("top.html")));
  // The token is read from the process, so the cases below can present the right token from the
  // wrong places.
  const std::string token = CWebView::CallToken();
  const std::string call = "'vestra-bridge://bridge/call/yes'";
  struct Case {
    CWebView* from;
    std::string script;
    const char* status;
  };
  // The C++ text "\\n" becomes \n in the script, which JavaScript turns into a newline after the
  // token; cases differ from the first only in method, missing newline, a prefix before the token,
  // an unknown method name, or the sending view.
  const Case cases[] = {
      // Positive control: a well-formed request from the view that owns the object.
      {view.get(), "forge('POST', " + call + ", '" + token + "\\n')", "200"},
      {view.get(), "forge('GET', " + call + ", null)", "405"},
      {view.get(), "forge('POST', " + call + ", '" + token + "')", "403"},
      {view.get(), "forge('POST', " + call + ", 'x" + token + "\\n')", "403"},
      {view.get(), "forge('POST', 'vestra-bridge://bridge/call/nothing', '" + token + "\\n')",
       "404"},
      // Another view of the process, without the object, cannot call with the right token.
      {plain.get(), "forge('POST', " + call + ", '" + token + "\\n')", "403"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Evaluate(*c.from, c.script), c.status) << c.script;
  }
  // Only the first case, answered 200, ran a host method.
  EXPECT_EQ(calls_, std::vector<std::string>{"yes"});
  EXPECT_EQ(Evaluate(*plain, "typeof window.external"), "\"undefined\"");
}

TEST_F(WebViewTest, OversizedArgumentFailsTheCallQuietly) {
  auto view = MakeView(true);
  ASSERT_TRUE(Load(*view, Url("top.html")));
  // An argument of exactly the limit is accepted; 'a' is one byte, so characters and bytes agree
  // here.
  const std::string size = std::to_string(CWebView::kMaxArgumentBytes);
  EXPECT_EQ(Evaluate(*view, "window.external.echo('a'.repeat(" + size + ")).length"),
            std::to_string(CWebView::kMaxArgumentBytes + 2));
  // One byte over the limit returns an empty string to the page without throwing, and the host is
  // not called, so calls_ holds only the first echo.
  EXPECT_EQ(Evaluate(*view, "window.external.echo('a'.repeat(" + size + " + 1))"), "\"\"");
  EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(WebViewTest, CallStillOpenWhenTheViewGoesAwayIsAnswered) {
  auto view = MakeView(true);
  ASSERT_TRUE(Load(*view, Url("top.html")));
  // -1 stays if the hook never ran, which the check below would catch.
  int openDuringModal = -1;
  duringModal_ = [&] {
    // Taken inside the modal loop, while the page's call is still waiting for its answer.
    openDuringModal = CWebView::OpenCallCount();
    // Destroys the view from inside the handler's nested loop, while its call is still open.
    view.reset();
  };
  bool finished = false;
  // The lambda only marks the callback as run; its arguments are ignored.
  view->ExecuteScript("window.external.modal()",
                      [&](bool, const std::string&) { finished = true; });
  // The view pointer becomes null only when the hook has run.
  ASSERT_TRUE(framework::PumpUntil([&] { return !view; }, 10000));
  // Gives the count time to fall back to zero after the view is gone.
  framework::PumpUntil([&] { return CWebView::OpenCallCount() == 0; }, 5000);
  EXPECT_EQ(openDuringModal, 1);
  EXPECT_EQ(CWebView::OpenCallCount(), 0);
  EXPECT_EQ(calls_, std::vector<std::string>{"modal"});
  framework::PumpUntil([&] { return finished; }, 3000);
  // The channel still serves a new view afterwards.
  auto next = MakeView(true);
  ASSERT_TRUE(Load(*next, Url("top.html")));
  EXPECT_EQ(Evaluate(*next, "window.external.yes()"), "true");
}

// The keys the page saw after a real click into its field and real key presses; Enter would
// submit the form and navigate away.
struct KeyOutcome {
  // JSON text of the field's value, such as "\"abc\"".
  std::string typed;
  // JSON text of the page's key log joined by spaces, read before Enter.
  std::string keys;
  // Address after Enter, which shows whether the form was submitted.
  std::string location;
};

class WebViewKeysTest : public WebViewTest {
 protected:
  KeyOutcome TypeIntoPage(std::vector<framework::KeyChord> swallowed) {
    auto view = MakeView(true);
    view->SetSwallowedKeys(std::move(swallowed));
    EXPECT_TRUE(Load(*view, Url("top.html")));
    // The host must be in front so that the faked X key events reach the view.
    host_.SetForegroundWindow();
    framework::PumpFor(200);
    // (60, 25) lies inside #field, which spans 10 to 210 across and 10 to 40 down.
    web_test::ClickPage(*view, 60, 25);
    framework::PumpFor(200);
    gui_test::TypeText("abc");
    const std::string typed =
        web_test::WaitForValue(*view, "document.getElementById('field').value", "\"abc\"", 3000);
    gui_test::PressKey(XK_F5);
    gui_test::PressKey(XK_F1);
    gui_test::PressKey(XK_Escape);
    gui_test::PressKeyWith(XK_Control_L, XK_n);
    gui_test::PressKeyWith(XK_Control_L, XK_f);
    gui_test::PressKeyWith(XK_Control_L, XK_p);
    // Read before Enter, because a submission replaces the page and its key log.
    const std::string keys = Evaluate(*view, "window.keys.join(' ')");
    // Enter in the field submits the surrounding form to submitted.html unless it is swallowed.
    gui_test::PressKey(XK_Return);
    framework::PumpFor(800);
    // After a fixed 800 ms pause, waits up to 5 s for any load to finish before the address is
    // read.
    framework::PumpUntil([&] { return !view->IsLoading(); }, 5000);
    web_test::SaveScreenshot("web_view_keys");
    return {typed, keys, view->GetLocationURL()};
  }
};

TEST_F(WebViewKeysTest, SwallowedKeysNeverReachThePageWhileTypingWorks) {
  using framework::VK_ESCAPE;
  using framework::VK_F1;
  using framework::VK_F5;
  using framework::VK_RETURN;
  // The three letters marked true are the ones pressed with Control below; the rest are pressed
  // alone.
  const KeyOutcome kept = TypeIntoPage({{'N', true},
                                        {'F', true},
                                        {'P', true},
                                        {VK_F1, false},
                                        {VK_F5, false},
                                        {VK_ESCAPE, false},
                                        {VK_RETURN, false}});
  EXPECT_EQ(kept.typed, "\"abc\"");
  // Only the Control key's own press is seen for each chord; the letters, F5, F1 and Escape never
  // reach the page.
  EXPECT_EQ(kept.keys, "\"a b c Control Control Control\"");
  // Enter was swallowed, so the page was never submitted.
  EXPECT_EQ(kept.location, Url("top.html"));
  EXPECT_FALSE(host_.HasEnded()) << "Enter reached the host dialog";

  // Positive control: without the list the same presses reach the page and Enter submits.
  const KeyOutcome open = TypeIntoPage({});
  EXPECT_EQ(open.typed, "\"abc\"");
  // The page's listener writes C- before a key pressed while Control is held, so each chord logs
  // "Control" and then "C-n", "C-f" or "C-p".
  EXPECT_EQ(open.keys, "\"a b c F5 F1 Escape Control C-n Control C-f Control C-p\"");
  // rfind at position 0 tests for a prefix, since the submitted address carries the form's query
  // after the page name.
  EXPECT_EQ(open.location.rfind(Url("submitted.html"), 0), 0u) << open.location;
  EXPECT_FALSE(host_.HasEnded());
}

TEST_F(WebViewTest, RightButtonShowsNoMenuWhenTheMenuIsOff) {
  // Menu off first, then on as the positive control, each time with a new view.
  for (const bool menuOn : {false, true}) {
    auto view = MakeView(false);
    view->SetContextMenuEnabled(menuOn);
    ASSERT_TRUE(Load(*view, Url("submitted.html")));
    host_.SetForegroundWindow();
    // Counts GTK pop-up windows before the click, so only a newly shown menu raises the count.
    const int before = web_test::VisiblePopups();
    web_test::RightClickPage(*view, 200, 150);
    framework::PumpFor(300);
    // With the menu on (positive control) the right button opens it.
    EXPECT_EQ(web_test::VisiblePopups() > before, menuOn);
    // Closes any open menu so that it does not add to the next round's starting count.
    gui_test::PressKey(XK_Escape);
    framework::PumpFor(200);
  }
}

TEST_F(WebViewTest, DropTargetCanBeTurnedOffAndOn) {
  auto view = MakeView(false);
  // A new view accepts drops until it is told otherwise.
  EXPECT_TRUE(view->IsDropTarget());
  view->SetDropTargetEnabled(false);
  EXPECT_FALSE(view->IsDropTarget());
  view->SetDropTargetEnabled(true);
  EXPECT_TRUE(view->IsDropTarget());
}

TEST_F(WebViewTest, ElementClicksReachTheHost) {
  auto view = MakeView(false);
  std::vector<std::string> clicked;
  // Only the id "ButtonOK" is listed, so clicks on other elements must not be reported.
  view->SetElementClickHandler({"ButtonOK"}, [&](const std::string& id) { clicked.push_back(id); });
  testing_support::WriteBytes(
      server_.root() + "buttons.html",
      "<!DOCTYPE html><html><body style='margin:0'>"
      "<button id='ButtonOK' style='position:absolute;left:10px;top:10px;width:100px;"
      "height:30px'><span>OK</span></button>"
      "<button id='Other' style='position:absolute;left:10px;top:60px;width:100px;"
      "height:30px'>Other</button></body></html>");
  ASSERT_TRUE(Load(*view, Url("buttons.html")));
  host_.SetForegroundWindow();
  // (60, 75) falls on "Other", which spans 60 to 90 down.
  web_test::ClickPage(*view, 60, 75);  // not listened to
  // (40, 25) falls on the span inside ButtonOK, and the expected report is the button's id, not
  // the span's.
  web_test::ClickPage(*view, 40, 25);  // on the button's inner text
  framework::PumpUntil([&] { return !clicked.empty(); }, 3000);
  EXPECT_EQ(clicked, std::vector<std::string>{"ButtonOK"});
}

TEST_F(WebViewTest, SiteDataGoesToTheDataFolder) {
  testing_support::TempFolder data;
  const std::string folder = data.path() + "WebData";
  {
    auto view = std::make_unique<CWebView>();
    ASSERT_TRUE(view->Create({0, 0, 640, 300}, &host_, kViewId, folder));
    ASSERT_TRUE(Load(*view, Url("submitted.html")));
    Evaluate(*view,
             "localStorage.setItem('k', 'v'); "
             "document.cookie = 'c=1; max-age=3600; path=/'; 0");
    // Gives the view time to store the item and the cookie before it is destroyed.
    framework::PumpFor(500);
  }
  const bool written = framework::PumpUntil(
      [&] {
        // The error_code overload reports a missing folder through error instead of throwing.
        std::error_code error;
        return std::filesystem::exists(folder + "/cookies.sqlite", error) &&
               std::filesystem::exists(folder + "/localstorage", error);
      },
      10000);
  EXPECT_TRUE(written);
}

}  // namespace

namespace {

TEST_F(WebViewTest, CallsWorkFromAnHttpsPage) {
  testing_support::TempFolder tls;
  const std::string certificate = tls.path() + "cert.pem";
  const std::string key = tls.path() + "key.pem";
  const std::string make =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
      " -addext subjectAltName=IP:127.0.0.1 -keyout '" +
      key + "' -out '" + certificate + "' >/dev/null 2>&1";
  // A nonzero exit means openssl could not make the key or certificate.
  ASSERT_EQ(std::system(make.c_str()), 0);
  const uint16_t port = testing_support::FreeLoopbackPort();
  // The text is an nginx listen line with TLS plus the certificate and key paths.
  net_testing::NginxPeer secure("listen 127.0.0.1:" + std::to_string(port) +
                                " ssl;\n ssl_certificate " + certificate +
                                ";\n ssl_certificate_key " + key + ";");
  ASSERT_TRUE(secure.started());
  ASSERT_TRUE(testing_support::WaitUntilListening(port));
  testing_support::WriteBytes(secure.root() + "top.html", kTopPage);
  // Must run before the load, or the HTTPS page would not be accepted from this certificate.
  ASSERT_TRUE(CWebView::TrustCertificateForHost(net_testing::ReadText(certificate), "127.0.0.1"));
  auto view = MakeView(true);
  const std::string url = "https://127.0.0.1:" + std::to_string(port) + "/top.html";
  ASSERT_TRUE(Load(*view, url));
  EXPECT_EQ(Evaluate(*view, "location.protocol"), "\"https:\"");
  EXPECT_EQ(Evaluate(*view, "window.external.echo('安全')"), "\"回:安全\"");
  EXPECT_EQ(Evaluate(*view, "window.external.yes()"), "true");
  // Only two calls in the order the page made them; location.protocol reaches no host method.
  EXPECT_EQ(calls_, (std::vector<std::string>{"echo", "yes"}));
}

TEST_F(WebViewTest, HiddenScrollBarsKeepTheDocumentFromScrolling) {
  testing_support::WriteBytes(server_.root() + "tall.html",
                              "<!DOCTYPE html><html><body><div style='height:5000px'>tall</div>"
                              "</body></html>");
  // Hidden first, then shown as the positive control, each time with a new view.
  for (const bool hidden : {true, false}) {
    auto view = MakeView(false);
    view->SetScrollBarsHidden(hidden);
    ASSERT_TRUE(Load(*view, Url("tall.html")));
    host_.SetForegroundWindow();
    const framework::CPoint point = web_test::PagePoint(*view, 200, 150);
    gui_test::MovePointer(point.x, point.y);
    // X button 5 is a wheel step down; five press and release pairs, 60 ms apart.
    for (int step = 0; step < 5; ++step) {
      XTestFakeButtonEvent(gui_test::XDisplay(), 5, True, 0);
      XTestFakeButtonEvent(gui_test::XDisplay(), 5, False, 0);
      XFlush(gui_test::XDisplay());
      framework::PumpFor(60);
    }
    framework::PumpFor(500);
    // With the bars shown (positive control) the wheel scrolls the document.
    EXPECT_EQ(Evaluate(*view, "window.scrollY > 0"), hidden ? "false" : "true") << hidden;
  }
}

}  // namespace
