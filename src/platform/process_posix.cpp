/*
 * Starts, watches and ends child processes on POSIX systems through posix_spawnp and waitpid, and
 * reads the current process's own command line from /proc/self/cmdline. Spawn is the one start
 * path: RunProgramToEnd uses it for a blocking run that kills the child on timeout, and
 * StartProcess uses it after KindOf decides whether the file runs directly, through wine or
 * through xdg-open. ProcessHandle owns a State that keeps the pid and, once Poll has reaped the
 * child, its exit code. Wait, GetExitCode and Close all go through Poll, so a child is reaped once
 * and its code is kept.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.h"
#include "platform/native_path_posix.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/process_posix.h"

extern char** environ;

namespace platform {
namespace {

// Returns pointers into each string's own buffer plus a closing null, the shape argv and envp
// need; the texts must stay alive and unchanged while the pointers are in use.
std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

std::vector<std::string> EnvironmentWith(const std::map<std::string, std::string>& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // An entry's name is the text before its first '=', or the whole entry when it has none. A
    // name present in changes is dropped here and added back below with its new value, e.g. LANG=C
    // with changes {LANG: en} ends as LANG=en at the end of the list.
    if (changes.count(text.substr(0, text.find('='))) == 0) {
      entries.push_back(text);
    }
  }
  for (const auto& [name, value] : changes) {
    entries.push_back(name + "=" + value);
  }
  return entries;
}

// Starts the program with its standard streams on /dev/null; -1 with errno's result on failure.
pid_t Spawn(std::vector<std::string> arguments, const std::vector<std::string>& environment,
            const std::string& workingFolder, bool newSession) {
  // Each of the three standard streams is reopened in the child on /dev/null, standard input for
  // reading and the others for writing, so the child never touches the caller's terminal.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&actions, stream, "/dev/null",
                                     stream == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
  }
  if (!workingFolder.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
  }
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  if (newSession) {
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  }
  // A copy is needed because PointersTo takes writable strings; arguments is already a by-value
  // copy for the same reason.
  std::vector<std::string> environmentCopy = environment;
  std::vector<char*> argv = PointersTo(arguments);
  std::vector<char*> envp = PointersTo(environmentCopy);
  pid_t pid = -1;
  // posix_spawnp searches PATH when argv[0] has no slash, and it returns its error number instead
  // of setting errno, hence the copy below.
  const int result = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (result != 0) {
    errno = result;
    return -1;
  }
  return pid;
}

enum class ProgramKind { Native, Windows, Document };

// Decides by the first bytes. An MZ header means a Windows program, whatever the file's mode bits;
// an ELF header or a #! line counts as native only when the file is executable for us; anything
// else, including a short or unreadable file, is a document. E.g. a #!/bin/sh script without its
// execute bit is a Document.
ProgramKind KindOf(const std::string& nativePath) {
  std::ifstream file(nativePath, std::ios::binary);
  char magic[4] = {};
  file.read(magic, sizeof magic);
  if (file.gcount() >= 2 && magic[0] == 'M' && magic[1] == 'Z') {
    return ProgramKind::Windows;
  }
  const bool elf = file.gcount() == 4 && std::memcmp(magic,
                                                     "\x7f"
                                                     "ELF",
                                                     4) == 0;
  const bool script = file.gcount() >= 2 && magic[0] == '#' && magic[1] == '!';
  if ((elf || script) && access(nativePath.c_str(), X_OK) == 0) {
    return ProgramKind::Native;
  }
  return ProgramKind::Document;
}

// Keeps the trailing slash, so /games/x.exe gives /games/; a bare name gives empty text, which
// Spawn treats as no change of folder.
std::string FolderOf(const std::string& nativePath) {
  const std::size_t slash = nativePath.find_last_of('/');
  return slash == std::string::npos ? std::string() : nativePath.substr(0, slash + 1);
}

}  // namespace

namespace posix {

int RunProgramToEnd(const std::vector<std::string>& arguments,
                    const std::map<std::string, std::string>& environmentChanges,
                    uint32_t timeoutMilliseconds) {
  const pid_t pid = Spawn(arguments, EnvironmentWith(environmentChanges), {}, false);
  if (pid < 0) {
    return -1;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  int status = 0;
  for (;;) {
    // WNOHANG returns 0 while the child still runs, so the loop polls every 10 ms; an interrupted
    // wait is retried.
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (ended < 0 && errno != EINTR) {
      return -1;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      // The killed child is then waited for without WNOHANG so that it is reaped. A timeout of 0
      // therefore kills any child that has not ended by the first poll.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace posix

struct ProcessHandle::State {
  // ended becomes true once waitpid has reported the child; from then on exitCode holds its result
  // and pid is no longer waited on.
  pid_t pid = -1;
  bool ended = false;
  int exitCode = 0;

  // Reaps the process when it has ended; true once it has.
  bool Poll() {
    if (ended || pid <= 0) {
      return ended;
    }
    int status = 0;
    pid_t result;
    do {
      result = waitpid(pid, &status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == pid) {
      ended = true;
      // A child ended by a signal reports 128 plus the signal number, e.g. 137 for SIGKILL (9).
      exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else if (result < 0) {
      // Reaped elsewhere: there is nothing left to wait for.
      ended = true;
      exitCode = -1;
    }
    return ended;
  }
};

ProcessHandle::ProcessHandle() = default;
ProcessHandle::~ProcessHandle() { Close(); }

bool ProcessHandle::IsValid() const { return state_ != nullptr; }

int ProcessHandle::id() const { return state_ ? state_->pid : 0; }

WaitResult ProcessHandle::Wait(uint32_t timeoutMilliseconds) {
  if (!state_) {
    SetLastError(kErrorInvalidHandle);
    return WaitResult::Failed;
  }
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  // Polls every 5 ms until the child is reaped or the deadline passes; a zero timeout polls once.
  while (!state_->Poll()) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return WaitResult::TimedOut;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return WaitResult::Signaled;
}

bool ProcessHandle::GetExitCode(int& exitCode) {
  if (!state_ || !state_->Poll()) {
    return false;
  }
  exitCode = state_->exitCode;
  return true;
}

void ProcessHandle::Close() {
  if (!state_) {
    return;
  }
  if (!state_->Poll()) {
    // Nobody waits for it any more, yet its end must not leave a zombie behind.
    std::thread([pid = state_->pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  state_.reset();
}

bool StartProcess(std::string_view program, std::string_view argumentText,
                  std::string_view workingFolder, bool viaShell, ProcessHandle& process) {
  process.Close();
  const std::string nativeProgram = ToNativePath(program);
  struct stat status {};
  if (stat(nativeProgram.c_str(), &status) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  std::vector<std::string> arguments;
  switch (KindOf(nativeProgram)) {
    case ProgramKind::Native:
      arguments = {nativeProgram};
      break;
    case ProgramKind::Windows:
      arguments = {"wine", nativeProgram};
      break;
    case ProgramKind::Document:
      arguments = {"xdg-open", nativeProgram};
      break;
  }
  // The kernel's own start runs only what it can run itself.
  if (!viaShell && arguments.size() > 1) {
    SetLastError(kErrorBadExeFormat);
    return false;
  }
  if (!argumentText.empty()) {
    // The whole argument text goes as a single argument, without being split on blanks.
    arguments.push_back(posix::ToSystemBytes(argumentText));
  }
  const std::string folder =
      workingFolder.empty() ? FolderOf(nativeProgram) : ToNativePath(workingFolder);
  // A new session, so that the started program outlives us and our terminal.
  const pid_t pid = Spawn(arguments, EnvironmentWith({}), folder, true);
  if (pid < 0) {
    SetLastErrorFromErrno();
    return false;
  }
  process.state_ = std::make_unique<ProcessHandle::State>();
  process.state_->pid = pid;
  SetLastError(kErrorSuccess);
  return true;
}

bool StartDetachedProgram(std::string_view program, std::string_view argumentText,
                          std::string_view workingFolder) {
  // When this handle goes out of scope, its Close leaves a reaper thread for a program that is
  // still running, so the program runs on and is reaped when it ends.
  ProcessHandle process;
  return StartProcess(program, argumentText, workingFolder, true, process);
}

int CurrentProcessId() { return static_cast<int>(getpid()); }

std::vector<std::string> GetCommandLineArguments() {
  // The file holds the arguments separated by NUL bytes; the first, the program's own name, is
  // skipped.
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> arguments;
  std::string argument;
  bool first = true;
  while (std::getline(file, argument, '\0')) {
    if (!first) {
      arguments.push_back(posix::FromSystemBytes(argument));
    }
    first = false;
  }
  return arguments;
}

std::string GetCommandLineText() {
  // Arguments are joined with single spaces and no quoting, so an argument that contains a blank
  // reads the same as two.
  std::string text = GetProgramFileName();
  for (const std::string& argument : GetCommandLineArguments()) {
    text += ' ';
    text += argument;
  }
  return text;
}

void ExitProcessNow(int exitCode) {
  // C streams are flushed by hand because _exit skips atexit handlers, static destructors and
  // stdio flushing.
  std::fflush(nullptr);
  _exit(exitCode);
}

}  // namespace platform
