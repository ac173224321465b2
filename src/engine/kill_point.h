#pragma once

// The crash tests' way of stopping the engine at an exact place: with the environment variable
// VESTRA_KILL_AFTER_FILE_STEPS set to N, the process ends abruptly right after its N-th step that
// changes a file (a game file moved, removed or extracted, the journal or the state file written).
// Unset, each call costs one relaxed atomic increment.
namespace engine {

inline constexpr const char* kKillAfterFileStepsVariable = "VESTRA_KILL_AFTER_FILE_STEPS";

void CountFileStep();

}  // namespace engine
