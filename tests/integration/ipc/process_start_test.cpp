/*
 * Tests platform::StartProcess and ProcessHandle against the ipc probe and small shell scripts. It
 * covers waiting with a timeout, reading exit codes (including 128 plus the signal for a killed
 * child), and the argument text reaching the child as one argument in the given working folder. It
 * also checks that closing a handle reaps the child so no zombie stays, that a detached child
 * outlives its parent in a session of its own, and that a shell start picks wine, xdg-open or
 * direct execution by file content. ProcessState and BecomesTrue poll /proc for these checks.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/errors.h"
#include "platform/process.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

namespace {

using platform::ProcessHandle;
using platform::WaitResult;
using testing_support::ReadBytes;
using testing_support::RunProgram;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// The state letter of a process in /proc ('Z' for a zombie); 0 when there is no such process.
char ProcessState(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  // The command name in the stat line sits in parentheses and may itself hold spaces or ')', so
  // the state letter is taken two characters after the last ')'; "123 (a b) Z 1" gives 'Z'. A
  // missing file leaves text empty, so 0 is returned.
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? 0 : text[close + 2];
}

// Returns true as soon as check holds, checking every 10 ms; returns false when a failed check
// comes after the deadline.
bool BecomesTrue(const std::function<bool()>& check, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!check()) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void MakeExecutable(const std::string& path) { chmod(path.c_str(), 0755); }

TEST(ProcessStart, WaitsWithATimeOutAndReadsTheExitCode) {
  ProcessHandle process;
  ASSERT_TRUE(platform::StartProcess(VESTRA_IPC_PROBE, "exit 7", "", false, process));
  EXPECT_EQ(process.Wait(20000), WaitResult::Signaled);
  int code = -1;
  ASSERT_TRUE(process.GetExitCode(code));
  EXPECT_EQ(code, 7);

  ProcessHandle sleeper;
  ASSERT_TRUE(platform::StartProcess(VESTRA_IPC_PROBE, "sleep 5000", "", false, sleeper));
  EXPECT_EQ(sleeper.Wait(100), WaitResult::TimedOut);
  // GetExitCode fails while the child is still running.
  EXPECT_FALSE(sleeper.GetExitCode(code));
  kill(sleeper.id(), SIGKILL);
  EXPECT_EQ(sleeper.Wait(20000), WaitResult::Signaled);
  ASSERT_TRUE(sleeper.GetExitCode(code));
  // A child killed by a signal reports 128 plus the signal number; for SIGKILL, which is 9, that
  // is 137.
  EXPECT_EQ(code, 128 + SIGKILL);
}

TEST(ProcessStart, ArgumentTextArrivesAsOneArgumentInTheWorkingFolder) {
  TempFolder folder;
  const std::string record = folder / "args.txt";
  ProcessHandle process;
  ASSERT_TRUE(platform::StartProcess(VESTRA_IPC_PROBE, "write-args " + record, folder.path(), false,
                                     process));
  ASSERT_EQ(process.Wait(20000), WaitResult::Signaled);
  std::string expectedFolder = folder.path();
  // Drops the last character of folder.path(), which the child's reported working folder does not
  // end with.
  expectedFolder.pop_back();
  // The whole argument text shows on one line, so the child got it as a single argument, which the
  // probe then splits into words itself to find its command.
  EXPECT_EQ(ReadBytes(record), "write-args " + record + "\n" + expectedFolder + "\n");
}

TEST(ProcessStart, ClosedHandleLeavesNoZombie) {
  // Positive control: an ended child nobody reaps shows as a zombie.
  ProcessHandle kept;
  ASSERT_TRUE(platform::StartProcess(VESTRA_IPC_PROBE, "exit 0", "", false, kept));
  const int keptId = kept.id();
  // A child that has exited while its handle stays open shows as 'Z' until it is reaped.
  EXPECT_TRUE(BecomesTrue([&] { return ProcessState(keptId) == 'Z'; }, 20000));

  ProcessHandle closed;
  ASSERT_TRUE(platform::StartProcess(VESTRA_IPC_PROBE, "sleep 200", "", false, closed));
  const int closedId = closed.id();
  // Closed while the child still sleeps; its /proc entry must vanish after it ends 200 ms later
  // instead of staying as a zombie.
  closed.Close();
  EXPECT_TRUE(BecomesTrue([&] { return ProcessState(closedId) == 0; }, 20000));
  // Closing the handle of a child that has already ended reaps the zombie too.
  kept.Close();
  EXPECT_TRUE(BecomesTrue([&] { return ProcessState(keptId) == 0; }, 20000));
}

TEST(ProcessStart, ChildOutlivesItsParentInASessionOfItsOwn) {
  TempFolder folder;
  const std::string idFile = folder / "child.id";
  // The probe starts a second probe that sleeps 20 seconds, writes that child's id to idFile,
  // closes the handle and exits at once.
  const auto parent =
      RunProgram({VESTRA_IPC_PROBE, "start-detached", idFile, VESTRA_IPC_PROBE, "sleep 20000"});
  ASSERT_EQ(parent.exitCode, 0);
  const int child = std::atoi(ReadBytes(idFile).c_str());
  ASSERT_GT(child, 0);
  // Signal 0 only tests whether the process exists.
  EXPECT_EQ(kill(child, 0), 0) << "the child ended with its parent";
  // A session id equal to the child's own id means it leads a new session, apart from this test's.
  EXPECT_EQ(getsid(child), child);
  EXPECT_NE(getsid(child), getsid(0));
  kill(child, SIGKILL);
}

TEST(ProcessStart, ShellStartIsRoutedByContentNotByName) {
  TempFolder folder;
  const std::string record = folder / "route.txt";
  // Stand-ins for wine and xdg-open first in PATH, each noting how it was called.
  for (const char* stub : {"wine", "xdg-open"}) {
    WriteBytes(folder / ("bin/" + std::string(stub)),
               "#!/bin/sh\necho \"" + std::string(stub) + " $*\" >> '" + record + "'\n");
    MakeExecutable(folder / ("bin/" + std::string(stub)));
  }
  const std::string oldPath = std::getenv("PATH");
  setenv("PATH", (folder / "bin:" + oldPath).c_str(), 1);
  // game.txt starts with MZ like a Windows program, setup.exe holds plain text, script.dat is an
  // executable #! script, and plain.sh has a #! line but is not made executable.
  WriteBytes(folder / "game.txt", "MZ\x90\x00 a windows program");
  WriteBytes(folder / "setup.exe", "just text");
  WriteBytes(folder / "script.dat", "#!/bin/sh\necho \"script $*\" >> '" + record + "'\n");
  MakeExecutable(folder / "script.dat");
  WriteBytes(folder / "plain.sh", "#!/bin/sh\necho never\n");

  struct Case {
    std::string file;
    bool viaShell;
    bool starts;
    std::string noted;
  };
  // Via the shell, game.txt goes to wine, setup.exe and plain.sh go to xdg-open, and script.dat
  // runs itself. Started directly, only the executable script starts, and a missing file fails
  // even via the shell.
  const Case cases[] = {
      {"game.txt", true, true, "wine " + (folder / "game.txt") + " arg"},
      {"setup.exe", true, true, "xdg-open " + (folder / "setup.exe") + " arg"},
      {"script.dat", true, true, "script arg"},
      {"plain.sh", true, true, "xdg-open " + (folder / "plain.sh") + " arg"},
      {"script.dat", false, true, "script arg"},
      {"game.txt", false, false, ""},
      {"setup.exe", false, false, ""},
      {"missing.exe", true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + (c.viaShell ? " via the shell" : " directly"));
    // Cleared for each case so the record holds only that case's line.
    std::remove(record.c_str());
    ProcessHandle process;
    ASSERT_EQ(platform::StartProcess(folder / c.file, "arg", "", c.viaShell, process), c.starts);
    if (c.starts) {
      ASSERT_EQ(process.Wait(20000), WaitResult::Signaled);
      EXPECT_EQ(ReadBytes(record), c.noted + "\n");
    } else {
      EXPECT_NE(platform::GetLastError(), platform::kErrorSuccess);
    }
  }
  setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace
