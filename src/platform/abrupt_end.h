#pragma once

// Ends the process at once, the way a power cut or the task manager would: no handler, no
// destructor and no buffered write runs. Used only by the crash tests' kill point.
namespace platform {

[[noreturn]] void EndProcessAbruptly();

}  // namespace platform
