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
