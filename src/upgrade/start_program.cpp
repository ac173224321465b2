/*
 * Starts a program for the upgrade steps: a path ending in ".dat" or ".download" (any letter case)
 * is first started directly, and any other path, or one whose direct start failed, is started with
 * the shell flag set, a ".dat" file being copied to an ".exe" beside it first.
 */
#include "upgrade/start_program.h"

#include <string_view>

#include "platform/code_page.h"
#include "platform/files.h"
#include "support/module_paths.h"

namespace upgrade {
namespace {

bool EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
  return text.size() >= ending.size() &&
         platform::EqualsIgnoringCase(text.substr(text.size() - ending.size()), ending);
}

}  // namespace

bool StartProgram(const std::string& path, const std::string& argument,
                  platform::ProcessHandle& process) {
  std::string program = path;
  const std::string folder = support::GetPathDirectory(program);
  bool started = false;
  if (EndsWithIgnoringCase(program, ".dat") || EndsWithIgnoringCase(program, ".download")) {
    started = platform::StartProcess(program, argument, folder, false, process);
  }
  if (!started) {
    if (EndsWithIgnoringCase(program, ".dat")) {
      // Only the ending changes: a ".dat" inside a folder name stays as it is.
      const std::string renamed = program.substr(0, program.size() - 4) + ".exe";
      // Any earlier ".exe" copy is removed first; if the copy still fails, the shell start is
      // tried with the ".dat" path itself.
      platform::RemoveFile(renamed);
      if (platform::CopyFileKeepingPermissions(program, renamed)) {
        program = renamed;
      }
    }
    started = platform::StartProcess(program, argument, folder, true, process);
  }
  return started;
}

}  // namespace upgrade
