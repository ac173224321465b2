#pragma once

#include "cli/command_line.h"
#include "cli/progress_view.h"

// The costume commands: the report, an apply batch and the restore, each run the way the
// program's page and progress window run them. Each returns the exit code.
namespace cli {

int RunStatus();
int RunApply(const CommandLine& line, ProgressView& view);
int RunRestore(ProgressView& view);

}  // namespace cli
