#pragma once

// What vestra-cli's exit code tells a script.
namespace cli {

inline constexpr int kExitSuccess = 0;
// A request, the restore or a tool command did not end as it should.
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitGameRunning = 3;
inline constexpr int kExitNoGamePath = 4;
// The program folder cannot be created or used.
inline constexpr int kExitProgramFolder = 5;

}  // namespace cli
