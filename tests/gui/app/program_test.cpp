#include <csignal>

#include "program_window.h"

namespace {

using app_test::ProgramTest;
using app_test::ScreenWindow;
using app_test::WaitFor;
using testing_support::ChildProcess;

// Exit code of a run that must end by itself within the time, or -2 when it did not.
int ExitCodeWithin(ChildProcess& child, int milliseconds) {
  int status = 0;
  const bool ended =
      WaitFor([&] { return waitpid(child.pid(), &status, WNOHANG) == child.pid(); }, milliseconds);
  if (!ended) {
    child.Kill();
    return -2;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(ProgramTest, StartsWithTheMainWindowAndOnlyTheExactFirstArgumentSelectsTheHostedLayout) {
  const struct {
    std::vector<std::string> arguments;
    int height;
  } cases[] = {{{}, 478},
               {{"VestraDownload"}, 417},
               {{"vestradownload"}, 478},
               {{"other", "VestraDownload"}, 478}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.empty() ? "no argument" : c.arguments.back());
    ChildProcess vestra;
    ASSERT_TRUE(Start(vestra, c.arguments));
    const auto main = MainWindowOf(vestra.pid());
    ASSERT_TRUE(main.has_value()) << testing_support::ReadBytes(log());
    EXPECT_EQ(main->width, 821);
    EXPECT_EQ(main->height, c.height);
    vestra.Stop();
  }
}

// How the first instance's window is out of the user's sight when the second start comes.
enum class OutOfSight { kCovered, kWithdrawn };

TEST_F(ProgramTest, SecondStartExitsAtOnceAndBringsTheFirstToTheFront) {
  for (const OutOfSight how : {OutOfSight::kCovered, OutOfSight::kWithdrawn}) {
    SCOPED_TRACE(how == OutOfSight::kCovered ? "covered" : "withdrawn");
    ChildProcess first;
    ASSERT_TRUE(Start(first));
    const auto main = MainWindowOf(first.pid());
    ASSERT_TRUE(main.has_value()) << testing_support::ReadBytes(log());
    Display* display = gui_test::XDisplay();
    // Another program's window over it, or the window taken off the screen from outside, as a
    // window manager does when it minimises.
    const ::Window cover =
        XCreateSimpleWindow(display, DefaultRootWindow(display), main->x - 10, main->y - 10,
                            main->width + 20, main->height + 20, 0, 0, 0x808080);
    XMapRaised(display, cover);
    if (how == OutOfSight::kWithdrawn) {
      XUnmapWindow(display, main->id);
    }
    XFlush(display);
    ASSERT_TRUE(WaitFor([&] { return app_test::TopmostViewableWindow() == cover; }, 3000));

    ChildProcess second;
    ASSERT_TRUE(Start(second));
    EXPECT_EQ(ExitCodeWithin(second, 30000), 0);
    EXPECT_TRUE(WaitFor([&] { return app_test::TopmostViewableWindow() == main->id; }, 5000))
        << "the first instance's window did not come to the front";
    // The second start showed nothing of its own.
    EXPECT_TRUE(app_test::WindowsOf(second.pid(), "Vestra").empty());
    XDestroyWindow(display, cover);
    XFlush(display);
    first.Stop();
  }
}

TEST_F(ProgramTest, KilledFirstInstanceDoesNotBlockTheNextStart) {
  ChildProcess first;
  ASSERT_TRUE(Start(first));
  ASSERT_TRUE(MainWindowOf(first.pid()).has_value()) << testing_support::ReadBytes(log());
  // While it runs, a second start is refused (the positive control of the block).
  ChildProcess refused;
  ASSERT_TRUE(Start(refused));
  EXPECT_EQ(ExitCodeWithin(refused, 30000), 0);

  first.Kill();
  ChildProcess next;
  ASSERT_TRUE(Start(next));
  const auto main = MainWindowOf(next.pid());
  EXPECT_TRUE(main.has_value()) << "a start after a crash was refused";
  next.Stop();
}

}  // namespace

namespace {

// Debian's XEmbed tray host, started for one test and stopped with it.
class TrayHost {
 public:
  bool Start() {
    return m_process.Start({"/usr/bin/trayer", "--edge", "bottom", "--align", "right",
                            "--widthtype", "request", "--height", "32"});
  }
  ~TrayHost() { m_process.Stop(); }
  // The middle of the tray's one icon on the screen, once an icon sits in it.
  std::optional<framework::CPoint> IconCentre() {
    std::optional<framework::CPoint> centre;
    WaitFor(
        [&] {
          for (const ScreenWindow& window : app_test::WindowsOf(m_process.pid(), "panel")) {
            // The tray grows from nothing to the width of what it holds.
            if (window.viewable && window.width >= 16) {
              centre = framework::CPoint{window.x + window.width / 2, window.y + window.height / 2};
            }
          }
          return centre.has_value();
        },
        15000);
    // The tray lays the icon out again after embedding it.
    framework::PumpFor(1000);
    return centre;
  }

 private:
  testing_support::ChildProcess m_process;
};

void PressButton(int button, framework::CPoint at) {
  gui_test::MovePointer(at.x, at.y);
  XTestFakeButtonEvent(gui_test::XDisplay(), static_cast<unsigned>(button), True, 0);
  XFlush(gui_test::XDisplay());
  framework::PumpFor(60);
  XTestFakeButtonEvent(gui_test::XDisplay(), static_cast<unsigned>(button), False, 0);
  XFlush(gui_test::XDisplay());
  framework::PumpFor(300);
}

bool Viewable(uint32_t window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(gui_test::XDisplay(), window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

TEST_F(ProgramTest, UpdateWindowComesFirstAndStaysAtLeastItsMinimumTime) {
  const auto started = std::chrono::steady_clock::now();
  ChildProcess vestra;
  ASSERT_TRUE(Start(vestra));
  bool updateSeen = false;
  const auto main = [&]() -> std::optional<ScreenWindow> {
    std::optional<ScreenWindow> found;
    WaitFor(
        [&] {
          for (const ScreenWindow& window : app_test::WindowsOf(vestra.pid(), "Vestra")) {
            if (window.viewable && window.width == 821) {
              found = window;
            }
          }
          for (const ScreenWindow& window : app_test::WindowsOf(vestra.pid(), "Qelvar-换装")) {
            updateSeen = updateSeen || window.viewable;
          }
          return found.has_value();
        },
        30000);
    return found;
  }();
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - started);
  ASSERT_TRUE(main.has_value()) << testing_support::ReadBytes(log());
  EXPECT_TRUE(updateSeen) << "the costume-list update window was not shown";
  EXPECT_GE(elapsed.count(), 3000);
  // The update left the pack index in the program folder.
  EXPECT_TRUE(std::filesystem::exists(programFolder() + "PACKHASH"));
  vestra.Stop();
}

TEST_F(ProgramTest, CloseHidesToTheTrayAndTheTrayIconAndItsMenuBringBackAndExit) {
  TrayHost tray;
  ASSERT_TRUE(tray.Start());
  testing_support::WriteBytes(programFolder() + "Config.ini",
                              "[profile]\r\nCloseWidthOutAsking=TRUE\r\nCloseToExit=FALSE\r\n");
  ChildProcess vestra;
  ASSERT_TRUE(Start(vestra));
  const auto main = MainWindowOf(vestra.pid());
  ASSERT_TRUE(main.has_value()) << testing_support::ReadBytes(log());
  const auto icon = tray.IconCentre();
  ASSERT_TRUE(icon.has_value()) << "the program's icon did not come into the tray";

  // The close button hides the window, since the tray can bring it back.
  PressButton(1, {main->x + 789 + 15, main->y + 2 + 12});
  EXPECT_TRUE(WaitFor([&] { return !Viewable(main->id); }, 5000)) << "the window stayed";
  // A left click on the icon brings it back, another hides it again.
  PressButton(1, *icon);
  EXPECT_TRUE(WaitFor([&] { return Viewable(main->id); }, 5000))
      << "the icon did not bring it back";
  EXPECT_TRUE(WaitFor([&] { return app_test::TopmostViewableWindow() == main->id; }, 3000));
  PressButton(1, *icon);
  EXPECT_TRUE(WaitFor([&] { return !Viewable(main->id); }, 5000)) << "the icon did not hide it";

  // The menu's second item ends the program, without a prompt.
  framework::PumpFor(500);
  // A quick press and release, as a person clicks: the menu comes up on the press.
  gui_test::MovePointer(icon->x, icon->y);
  testing_support::RunProgram({"/usr/bin/xdotool", "click", "3"});
  // The menu: a small window of the program beside the icon, its two items one above the other
  // (taller than the icon's tooltip).
  std::optional<ScreenWindow> menu;
  WaitFor(
      [&] {
        for (const ScreenWindow& window : app_test::WindowsOf(vestra.pid(), "")) {
          if (window.viewable && window.width > 60 && window.width < 400 && window.height > 55) {
            menu = window;
          }
        }
        return menu.has_value();
      },
      5000);
  ASSERT_TRUE(menu.has_value()) << "the icon's menu did not open; the program's windows: " << [&] {
    std::string listed;
    for (const ScreenWindow& window : app_test::WindowsOf(vestra.pid(), "")) {
      listed += std::to_string(window.width) + "x" + std::to_string(window.height) +
                (window.viewable ? " shown, " : " hidden, ");
    }
    return listed;
  }();
  PressButton(1, {menu->x + menu->width / 3, menu->y + menu->height * 3 / 4});
  EXPECT_EQ(ExitCodeWithin(vestra, 15000), 0);
}

}  // namespace
