#pragma once

namespace platform {

// How a wait for an event or a process ended.
enum class WaitResult { Signaled, TimedOut, Failed };

}  // namespace platform
