#pragma once

#include "cli/command_line.h"
#include "cli/progress_view.h"

namespace cli {

// The pack refresh the program makes at every start: the version service's pack check (or the
// values it stored), then the engine's pack update with its progress, then what it did. 0 when
// the index is current and every stale pack was refreshed, else 1.
int RunUpdate(const CommandLine& line, ProgressView& view);

}  // namespace cli
