/*
 * Checks platform::FindWindow and platform::IsGameRunning against real X windows opened by a fake
 * game program, which prints its window id as its first line. The cases cover matching on both
 * class and title, class names found in another letter case, titles in another code page, and
 * framed windows and legacy titles. They also cover the case with no display, where only windows
 * this process created are found. The fixture skips its tests when DISPLAY is unset or empty.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/code_page.h"
#include "platform/game_window.h"
#include "support/child_process.h"

namespace {

using testing_support::ChildProcess;

class FakeGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
      GTEST_SKIP() << "no X display";
    }
  }

  // Starts a fake game window, with the game's title or the one given; its X window id.
  unsigned long StartGame(ChildProcess& game, const std::string& title = "",
                          const std::string& option = "") {
    if (title.empty()) {
      EXPECT_TRUE(game.Start({VESTRA_FAKE_GAME_PROGRAM}));
    } else if (option.empty()) {
      EXPECT_TRUE(game.Start({VESTRA_FAKE_GAME_PROGRAM, "--title", title}));
    } else {
      EXPECT_TRUE(game.Start({VESTRA_FAKE_GAME_PROGRAM, "--title", title, option}));
    }
    const auto id = game.ReadLine(10000);
    EXPECT_TRUE(id.has_value()) << "the fake game printed no window id";
    // Returns 0 when no line came, which the callers' ASSERT_NE turns into a failure.
    return id ? std::stoul(*id) : 0;
  }
};

TEST_F(FakeGameTest, GameClientWindowCountsAsRunning) {
  ChildProcess game;
  const unsigned long window = StartGame(game);
  ASSERT_NE(window, 0u);
  EXPECT_TRUE(platform::IsGameRunning());
  std::string title;
  // The title constant is UTF-8; it is converted to the ANSI code page before the lookup.
  platform::ConvertCodePage(platform::kCodePageUtf8, platform::kCodePageAnsi,
                            platform::kGameWindowTitleUtf8, title);
  EXPECT_EQ(platform::FindWindow(platform::kGameWindowClass, title), window);

  // With a Chinese system code page the title is compared in that code page's bytes.
  if (platform::IsCodePageSupported(platform::kCodePageGbk)) {
    const uint32_t saved = platform::GetSystemCodePage();
    platform::SetSystemCodePage(platform::kCodePageGbk);
    EXPECT_TRUE(platform::IsGameRunning());
    EXPECT_EQ(platform::FindWindow(platform::kGameWindowClass, "\xBD\xA3\xC1\xE9"), window);
    // Restores the saved code page so later tests see the original one.
    platform::SetSystemCodePage(saved);
  }
}

TEST_F(FakeGameTest, BothClassAndTitleMustMatch) {
  // A title of its own keeps this test apart from any other game window on the display.
  const std::string title = "Vestra test " +
                            std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                            " Window";
  ChildProcess game;
  const unsigned long window = StartGame(game, title);
  ASSERT_NE(window, 0u);
  const struct {
    std::string className;
    std::string title;
    bool found;
  } cases[] = {
      {"LaunchUnrealUWindowsClient", title, true},
      {"launchunrealuwindowsclient", title, true},
      {"LaunchUnrealUWindowsClient", title + " 2", false},
      {"OtherClient", title, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.className + " / " + c.title);
    EXPECT_EQ(platform::FindWindow(c.className, c.title), c.found ? window : 0u);
  }
  // After Stop the window is gone, so the same lookup must return 0.
  game.Stop();
  EXPECT_EQ(platform::FindWindow("LaunchUnrealUWindowsClient", title), 0u);
}

TEST_F(FakeGameTest, FramedWindowsAndLegacyTitlesAreFound) {
  // Each option starts the fake game with another window kind; the option is part of the title so
  // the two windows never match each other.
  for (const char* option : {"--framed", "--legacy-title"}) {
    SCOPED_TRACE(option);
    const std::string title = std::string("Vestra test ") + option + " " +
                              std::to_string(::testing::UnitTest::GetInstance()->random_seed());
    ChildProcess game;
    const unsigned long window = StartGame(game, title, option);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(platform::FindWindow("LaunchUnrealUWindowsClient", title), window);
  }
}

// A plain TEST, so it runs without a display; DISPLAY is saved and put back at the end only if it
// was set.
TEST(GameWindowWithoutDisplay, NothingIsFound) {
  const char* saved = std::getenv("DISPLAY");
  const std::string display = saved != nullptr ? saved : "";
  unsetenv("DISPLAY");
  EXPECT_EQ(platform::FindWindow("LaunchUnrealUWindowsClient", "x"), 0u);
  EXPECT_FALSE(platform::IsGameRunning());

  // Our own windows are found without any display.
  const platform::WindowHandle own = platform::CreateMessageWindow(
      [](platform::WindowHandle, uint32_t, platform::WParam, platform::LParam) { return 0; });
  ASSERT_TRUE(platform::SetWindowIdentity(own, "VestraDialog", "Vestra"));
  EXPECT_EQ(platform::FindWindow("vestradialog", "Vestra"), own);
  EXPECT_TRUE(platform::DestroyMessageWindow(own));
  // Once destroyed, the message window is no longer found.
  EXPECT_EQ(platform::FindWindow("VestraDialog", "Vestra"), 0u);
  if (saved != nullptr) {
    setenv("DISPLAY", display.c_str(), 1);
  }
}

}  // namespace
