#pragma once

#include <mutex>

// One lock for every load-modify-save of the state file and for the journal beside it: the
// progress worker, the update worker and the report on the user-interface thread share them.
// Workers wait for it; the user-interface thread only tries it, because a worker holding it may
// be waiting for that thread to handle a status message.
namespace engine {

std::mutex& StateFileMutex();

}  // namespace engine
