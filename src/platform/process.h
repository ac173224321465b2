#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wait_result.h"

// Starting other programs, as the Windows kernel and shell start them, and what a process knows
// of its own start.
namespace platform {

// A started process: it can be waited for with a time-out, asked for its exit code, and closed.
// Closing never leaves a finished process behind unreaped, whether or not it was waited for.
class ProcessHandle {
 public:
  ProcessHandle();
  ~ProcessHandle();
  ProcessHandle(const ProcessHandle&) = delete;
  ProcessHandle& operator=(const ProcessHandle&) = delete;

  bool IsValid() const;
  // The system's process id; 0 when there is no process.
  int id() const;
  // Signaled once the process has ended.
  WaitResult Wait(uint32_t timeoutMilliseconds);
  // The exit code of an ended process (a process ended by a signal reports 128 + its number);
  // false while it runs or when there is none.
  bool GetExitCode(int& exitCode);
  void Close();

 private:
  friend bool StartProcess(std::string_view, std::string_view, std::string_view, bool,
                           ProcessHandle&);
  struct State;
  std::unique_ptr<State> state_;
};

// Direct creation (the kernel's own start): the program runs with the argument text as its one
// argument (none when empty), in workingFolder (the program's folder when empty), in a session of
// its own so that it outlives us. With viaShell, the start is the shell's open instead, routed by
// the file's content: a native executable runs directly, a Windows program ("MZ") through wine,
// anything else is opened with xdg-open; without it only a native executable starts. False, with
// the last error set, when nothing was started.
bool StartProcess(std::string_view program, std::string_view argumentText,
                  std::string_view workingFolder, bool viaShell, ProcessHandle& process);

// The shell's open without waiting: StartProcess with viaShell, the handle closed at once.
bool StartDetachedProgram(std::string_view program, std::string_view argumentText,
                          std::string_view workingFolder = {});

// The system's id of this process.
int CurrentProcessId();

// The process's own command line as one text: the program and its arguments, one space apart.
std::string GetCommandLineText();
// The arguments after the program name.
std::vector<std::string> GetCommandLineArguments();

// Ends the process at once with the exit code: no destructors, no clean-up beyond the system's.
[[noreturn]] void ExitProcessNow(int exitCode);

}  // namespace platform
