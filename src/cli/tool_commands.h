#pragma once

#include "cli/command_line.h"
#include "cli/progress_view.h"

// Commands that run one building block of the program on its own: the MD5 digest, the text
// cipher, zip extraction and the downloader. Each returns the exit code.
namespace cli {

int RunMd5(const CommandLine& line);
int RunEncrypt(const CommandLine& line);
int RunDecrypt(const CommandLine& line);
int RunUnzip(const CommandLine& line);
int RunFetch(const CommandLine& line, ProgressView& view);

}  // namespace cli
