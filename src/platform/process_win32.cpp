/*
 * Starts and watches processes through Win32 calls: ShellExecuteExA when viaShell is set, so that
 * the shell chooses what opens the file, and CreateProcessA otherwise. A ProcessHandle's State
 * owns the process handle and closes it when destroyed; closing releases only the handle and
 * leaves the process running. Wait and GetExitCode query that handle directly.
 */
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "platform/errors.h"
#include "platform/process.h"

namespace platform {

struct ProcessHandle::State {
  HANDLE process = nullptr;
  DWORD id = 0;
  ~State() {
    if (process != nullptr) {
      CloseHandle(process);
    }
  }
};

ProcessHandle::ProcessHandle() = default;
ProcessHandle::~ProcessHandle() = default;

bool ProcessHandle::IsValid() const { return state_ != nullptr; }

int ProcessHandle::id() const { return state_ ? static_cast<int>(state_->id) : 0; }

WaitResult ProcessHandle::Wait(uint32_t timeoutMilliseconds) {
  if (!state_) {
    return WaitResult::Failed;
  }
  switch (WaitForSingleObject(state_->process, timeoutMilliseconds)) {
    case WAIT_OBJECT_0:
      return WaitResult::Signaled;
    case WAIT_TIMEOUT:
      return WaitResult::TimedOut;
    default:
      return WaitResult::Failed;
  }
}

bool ProcessHandle::GetExitCode(int& exitCode) {
  DWORD code = 0;
  // While the process runs, GetExitCodeProcess reports STILL_ACTIVE, so that value counts as not
  // yet ended.
  if (!state_ || GetExitCodeProcess(state_->process, &code) == 0 || code == STILL_ACTIVE) {
    return false;
  }
  exitCode = static_cast<int>(code);
  return true;
}

void ProcessHandle::Close() { state_.reset(); }

bool StartProcess(std::string_view program, std::string_view argumentText,
                  std::string_view workingFolder, bool viaShell, ProcessHandle& process) {
  process.Close();
  const std::string file(program);
  const std::string parameters(argumentText);
  std::string folder(workingFolder);
  // With no working folder given, the folder part of the program path, with its trailing
  // separator, is used; a bare name leaves the system's default.
  if (folder.empty()) {
    const std::size_t separator = file.find_last_of("\\/");
    folder = separator == std::string::npos ? std::string() : file.substr(0, separator + 1);
  }
  // A missing file fails here with the system's own error, before any start is tried.
  if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES) {
    SetLastError(static_cast<uint32_t>(::GetLastError()));
    return false;
  }
  HANDLE started = nullptr;
  DWORD startedId = 0;
  if (viaShell) {
    SHELLEXECUTEINFOA start{};
    start.cbSize = sizeof start;
    // NOCLOSEPROCESS asks for the started process's handle, and FLAG_NO_UI keeps the shell from
    // showing error dialogs.
    start.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    start.lpVerb = "open";
    start.lpFile = file.c_str();
    start.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    start.lpDirectory = folder.empty() ? nullptr : folder.c_str();
    start.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExA(&start)) {
      SetLastError(static_cast<uint32_t>(::GetLastError()));
      return false;
    }
    started = start.hProcess;
    startedId = started != nullptr ? GetProcessId(started) : 0;
  } else {
    // The program path is quoted so that a path with blanks stays the first word of the command
    // line. CreateProcessA may write into this buffer, hence the mutable string.
    std::string commandLine = "\"" + file + "\"";
    if (!parameters.empty()) {
      commandLine += " " + parameters;
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION information{};
    if (!CreateProcessA(file.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &startup, &information)) {
      SetLastError(static_cast<uint32_t>(::GetLastError()));
      return false;
    }
    // Only the process handle is kept; the thread handle is closed at once.
    CloseHandle(information.hThread);
    started = information.hProcess;
    startedId = information.dwProcessId;
  }
  // When the shell hands back no process handle, the start still succeeds but process stays
  // invalid.
  if (started != nullptr) {
    process.state_ = std::make_unique<ProcessHandle::State>();
    process.state_->process = started;
    process.state_->id = startedId;
  }
  SetLastError(kErrorSuccess);
  return true;
}

bool StartDetachedProgram(std::string_view program, std::string_view argumentText,
                          std::string_view workingFolder) {
  ProcessHandle process;
  return StartProcess(program, argumentText, workingFolder, true, process);
}

// Windows runs any file with a program's name; there is no run bit to set.
bool MarkRunnable(std::string_view path) {
  if (GetFileAttributesA(std::string(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
    SetLastError(static_cast<uint32_t>(::GetLastError()));
    return false;
  }
  return true;
}

}  // namespace platform
