// vestra-cli: the costume swap from a terminal. It drives the same engine as the program's page
// and progress window, with a plain message pump in place of the window.

#include <cstdio>
#include <exception>
#include <string>

#include "cli/check_command.h"
#include "cli/command_line.h"
#include "cli/exit_codes.h"
#include "cli/program_setup.h"
#include "cli/progress_view.h"
#include "cli/swap_commands.h"
#include "cli/tool_commands.h"
#include "cli/update_command.h"
#include "cli/usage.h"
#include "platform/console.h"

namespace {

// The view is built before dispatch. --quiet takes precedence over terminal detection; on a
// terminal one line is redrawn, and on a pipe or file whole lines are written.
int RunCommand(const cli::CommandLine& line) {
  cli::ProgressView view(stderr, line.quiet                     ? cli::ProgressStyle::kQuiet
                                 : platform::IsTerminal(stderr) ? cli::ProgressStyle::kTerminal
                                                                : cli::ProgressStyle::kLines);
  // These tool commands run before SetUpProgram, so they need no program folder, game path or
  // settings.
  switch (line.command) {
    case cli::Command::kMd5:
      return cli::RunMd5(line);
    case cli::Command::kEncrypt:
      return cli::RunEncrypt(line);
    case cli::Command::kDecrypt:
      return cli::RunDecrypt(line);
    case cli::Command::kUnzip:
      return cli::RunUnzip(line);
    case cli::Command::kFetch:
      return cli::RunFetch(line, view);
    default:
      break;
  }

  std::string error;
  // A setup failure's own code becomes the exit code, for example kExitProgramFolder when the
  // folder cannot be created.
  if (const int setUp = cli::SetUpProgram(line, error); setUp != cli::kExitSuccess) {
    std::fprintf(stderr, "vestra-cli: %s\n", error.c_str());
    return setUp;
  }
  switch (line.command) {
    case cli::Command::kStatus:
      return cli::RunStatus();
    case cli::Command::kApply:
      return cli::RunApply(line, view);
    case cli::Command::kRestore:
      return cli::RunRestore(view);
    case cli::Command::kCheck:
      return cli::RunCheck();
    case cli::Command::kUpdate:
      return cli::RunUpdate(line, view);
    default:
      // kNone, kHelp and kVersion end here; a successful parse never hands over kNone, and main
      // handles help and version itself.
      return cli::kExitUsage;
  }
}

}  // namespace

int main(int argc, char** argv) {
  cli::CommandLine line;
  std::string error;
  // A usage error exits with 2 before anything is set up.
  if (!cli::ParseCommandLine(argc, argv, line, error)) {
    std::fprintf(stderr, "vestra-cli: %s\nTry 'vestra-cli --help' for the commands and options.\n",
                 error.c_str());
    return cli::kExitUsage;
  }
  // Help and version print and return before setup, so they work without a program folder or game
  // path.
  if (line.command == cli::Command::kHelp) {
    cli::PrintUsage(stdout);
    return cli::kExitSuccess;
  }
  if (line.command == cli::Command::kVersion) {
    cli::PrintVersion(stdout);
    return cli::kExitSuccess;
  }
  // A std::exception thrown by setup or a command becomes a message and exit code 1.
  try {
    const int code = RunCommand(line);
    std::fflush(stdout);
    return code;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "vestra-cli: %s\n", failure.what());
    return cli::kExitFailed;
  }
}
