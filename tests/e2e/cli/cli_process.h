#pragma once

// Running vestra-cli and its peers as real processes: the command line run to its end with its
// standard input, output and error kept apart, and a long-running peer (the reference server,
// the fake game) whose first output line the test waits for.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_folder.h"

namespace cli_testing {

struct CliRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

using testing_support::ChangedEnvironment;
using testing_support::EnvironmentChanges;
using testing_support::PointersTo;
// A program that runs beside the test until stopped.
using Peer = testing_support::ChildProcess;

// Runs the program to its end with stdinText as its standard input.
inline CliRun RunProcess(std::vector<std::string> arguments, const EnvironmentChanges& changes = {},
                         const std::string& stdinText = "") {
  testing_support::TempFolder scratch;
  const std::string inPath = scratch / "stdin";
  const std::string outPath = scratch / "stdout";
  const std::string errPath = scratch / "stderr";
  testing_support::WriteBytes(inPath, stdinText);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> environment = ChangedEnvironment(changes);
  std::vector<char*> argv = PointersTo(arguments);
  std::vector<char*> envp = PointersTo(environment);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  CliRun run;
  if (spawned != 0) {
    run.err = std::string("cannot start ") + arguments[0] + ": " + std::strerror(spawned);
    return run;
  }
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    run.exitCode = WEXITSTATUS(status);
  }
  run.out = testing_support::ReadBytes(outPath);
  run.err = testing_support::ReadBytes(errPath);
  return run;
}

}  // namespace cli_testing
