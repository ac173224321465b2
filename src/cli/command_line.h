#pragma once

#include <optional>
#include <string>
#include <vector>

// The command line of vestra-cli: global options, one command and its arguments.
namespace cli {

enum class Command {
  kNone,
  kHelp,
  kVersion,
  kStatus,
  kApply,
  kRestore,
  kMd5,
  kEncrypt,
  kDecrypt,
  kUnzip,
  kFetch,
  kCheck,
  kUpdate
};

struct CommandLine {
  Command command = Command::kNone;
  std::vector<std::string> arguments;  // the command's own, in order
  std::optional<std::string> home;
  std::optional<std::string> game;
  std::optional<std::string> downloadBase;
  std::optional<std::string> fallbackBase;
  std::optional<std::string> serviceUrl;
  bool quiet = false;
  bool force = false;  // fetch only
};

// Reads argv. False with a one-line message in error when the arguments do not form a command;
// --help and --version win over everything else.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine& line, std::string& error);

}  // namespace cli
