/*
 * Parses argv in one pass. Options may appear anywhere, and every word that is not an option is
 * collected in order. After the loop, the first collected word names the command, which is looked
 * up in kCommands; the table entry fixes the exact number of arguments the command takes. Value
 * options write straight into the CommandLine's optional fields through ValueOption. --force is
 * only remembered during the loop and is checked once the command is known, because it may come
 * before the command.
 */
#include "cli/command_line.h"

#include <iterator>
#include <string_view>

namespace cli {
namespace {

// One command's name, its enum value and the exact number of positional arguments it takes.
struct CommandShape {
  std::string_view name;
  Command command;
  std::size_t argumentCount;
  std::string_view argumentNames;  // for the error message
};

// "[--force]" in fetch's entry only appears in the error text; --force is a flag and is not
// counted among the two arguments.
constexpr CommandShape kCommands[] = {
    {"status", Command::kStatus, 0, ""},
    {"apply", Command::kApply, 1, "FILE|-"},
    {"restore", Command::kRestore, 0, ""},
    {"md5", Command::kMd5, 1, "FILE"},
    {"encrypt", Command::kEncrypt, 2, "KEY TEXT"},
    {"decrypt", Command::kDecrypt, 2, "KEY HEX"},
    {"unzip", Command::kUnzip, 2, "ARCHIVE DIR"},
    {"fetch", Command::kFetch, 2, "URL FILE [--force]"},
    {"check", Command::kCheck, 0, ""},
    {"update", Command::kUpdate, 0, ""},
};

// Linear search; nullptr for a name not in the table.
const CommandShape* FindCommand(std::string_view name) {
  for (const CommandShape& shape : kCommands) {
    if (shape.name == name) {
      return &shape;
    }
  }
  return nullptr;
}

// Maps a value option's name to the field it fills; nullptr means the name is not a value option,
// and the caller reports it as unknown.
std::optional<std::string>* ValueOption(CommandLine& line, std::string_view name) {
  if (name == "--home") return &line.home;
  if (name == "--game") return &line.game;
  if (name == "--download-base") return &line.downloadBase;
  if (name == "--fallback-base") return &line.fallbackBase;
  if (name == "--service-url") return &line.serviceUrl;
  return nullptr;
}

}  // namespace

bool ParseCommandLine(int argc, const char* const* argv, CommandLine& line, std::string& error) {
  // The result is reset first, so no field from an earlier parse survives.
  line = CommandLine{};
  std::vector<std::string> positional;
  bool optionsEnded = false;
  bool forceGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // A lone "-", an empty word and every word after "--" are positional; "apply -" therefore gets
    // "-" as its argument, which means standard input.
    if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
      positional.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // Returns at once, so the words after it are never checked: "bogus --help" still gives help.
    if (argument == "--help") {
      line.command = Command::kHelp;
      return true;
    }
    if (argument == "--version") {
      line.command = Command::kVersion;
      return true;
    }
    if (argument == "--quiet") {
      line.quiet = true;
      continue;
    }
    if (argument == "--force") {
      forceGiven = true;
      continue;
    }
    // "--game=PATH" reads like "--game PATH".
    const std::size_t equals = argument.find('=');
    const std::string_view name = argument.substr(0, equals);
    std::optional<std::string>* target = ValueOption(line, name);
    if (target == nullptr) {
      error = "unknown option '" + std::string(argument) + "'";
      return false;
    }
    // "--game=" gives an empty value, which the check below rejects.
    if (equals != std::string_view::npos) {
      *target = std::string(argument.substr(equals + 1));
    } else if (i + 1 < argc) {
      *target = std::string(argv[++i]);
    } else {
      error = std::string(name) + " needs a value";
      return false;
    }
    // An option given twice keeps its last value.
    if ((name == "--home" || name == "--game" || name == "--service-url") && (*target)->empty()) {
      error = std::string(name) + " needs a non-empty value";
      return false;
    }
    // The pack's folder and file name are appended to a base as they stand.
    if ((name == "--download-base" || name == "--fallback-base") &&
        ((*target)->empty() || (*target)->back() != '/')) {
      error = std::string(name) + " must end in '/': the pack's folder and name are appended to it";
      return false;
    }
  }

  if (positional.empty()) {
    error = "no command given";
    return false;
  }
  const CommandShape* shape = FindCommand(positional.front());
  if (shape == nullptr) {
    error = "unknown command '" + positional.front() + "'";
    return false;
  }
  // The count must match exactly: "md5" alone fails with "md5 needs FILE".
  if (positional.size() - 1 != shape->argumentCount) {
    error = std::string(shape->name) + (shape->argumentCount == 0
                                            ? " takes no arguments"
                                            : " needs " + std::string(shape->argumentNames));
    return false;
  }
  if (forceGiven && shape->command != Command::kFetch) {
    error = "--force belongs to fetch only";
    return false;
  }
  line.command = shape->command;
  line.force = forceGiven;
  // The command's name is dropped; only its own arguments are kept.
  line.arguments.assign(std::next(positional.begin()), positional.end());
  return true;
}

}  // namespace cli
