#pragma once

// Starting programs under test as real processes: one with its standard output read line by
// line and stopped by the test, or one run to its end with its output captured.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

// Environment changes for one run: a value sets the variable, nullopt removes it.
using EnvironmentChanges = std::map<std::string, std::optional<std::string>>;

// The process environment with the changes applied, as "NAME=value" entries.
inline std::vector<std::string> ChangedEnvironment(const EnvironmentChanges& changes) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (changes.count(name) == 0) {
      entries.push_back(text);
    }
  }
  for (const auto& [name, value] : changes) {
    if (value) {
      entries.push_back(name + "=" + *value);
    }
  }
  return entries;
}

// A null-terminated argv or envp over the texts, which must outlive it.
inline std::vector<char*> PointersTo(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess() { Stop(); }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Starts the program with its standard output on a pipe and its standard error appended to
  // stderrPath (inherited when empty), in the environment with the changes applied.
  bool Start(std::vector<std::string> arguments, const std::string& stderrPath = "",
             const EnvironmentChanges& changes = {}) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
      return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    if (!stderrPath.empty()) {
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderrPath.c_str(),
                                       O_WRONLY | O_CREAT | O_APPEND, 0644);
    }
    std::vector<std::string> environment = ChangedEnvironment(changes);
    std::vector<char*> argv = PointersTo(arguments);
    std::vector<char*> envp = PointersTo(environment);
    const int result = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    output_ = pipeEnds[0];
    if (result != 0) {
      pid_ = -1;
      return false;
    }
    return true;
  }

  // The next line of standard output without its line break; nothing when the program ends or
  // the time runs out first.
  std::optional<std::string> ReadLine(int timeoutMilliseconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    for (;;) {
      const std::size_t end = pending_.find('\n');
      if (end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        return std::nullopt;
      }
      pollfd poller{output_, POLLIN, 0};
      if (poll(&poller, 1, static_cast<int>(left.count())) <= 0) {
        continue;
      }
      char buffer[256];
      const ssize_t got = read(output_, buffer, sizeof buffer);
      if (got <= 0) {
        return std::nullopt;
      }
      pending_.append(buffer, static_cast<std::size_t>(got));
    }
  }

  // Waits for the program to end by itself; its exit code, or -1 when it did not exit normally.
  int Wait() {
    int status = 0;
    const bool ended = pid_ > 0 && waitpid(pid_, &status, 0) == pid_;
    pid_ = -1;
    return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Sends Ctrl+C's signal (or another) and waits for the program to end; its exit code, or -1
  // when the signal ended it.
  int Interrupt(int signalNumber = SIGINT) {
    int status = 0;
    if (pid_ <= 0 || kill(pid_, signalNumber) != 0 || waitpid(pid_, &status, 0) != pid_) {
      return -1;
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Kills the program outright (SIGKILL), as a crash would end it, and waits for it.
  void Kill() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
  }

  pid_t pid() const { return pid_; }

  // Sends a signal without waiting.
  bool Signal(int signalNumber) { return pid_ > 0 && kill(pid_, signalNumber) == 0; }

  // Ends the program (SIGTERM) and waits for it.
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
    }
    if (output_ >= 0) {
      close(output_);
      output_ = -1;
    }
  }

 private:
  pid_t pid_ = -1;
  int output_ = -1;
  std::string pending_;
};

struct RunResult {
  int exitCode = -1;
  std::string output;
};

// Runs the program to its end; output is its standard output.
inline RunResult RunProgram(const std::vector<std::string>& arguments,
                            const std::string& stderrPath = "/dev/null") {
  ChildProcess child;
  RunResult run;
  if (!child.Start(arguments, stderrPath)) {
    return run;
  }
  while (auto line = child.ReadLine(120000)) {
    run.output += *line + "\n";
  }
  run.exitCode = child.Wait();
  return run;
}

}  // namespace testing_support
