#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/abrupt_end.h"

namespace platform {

void EndProcessAbruptly() {
  kill(getpid(), SIGKILL);
  // SIGKILL cannot be caught; this is only reached if the signal could not be sent.
  std::_Exit(137);
}

}  // namespace platform
