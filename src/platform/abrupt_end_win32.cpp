#include <windows.h>

#include "platform/abrupt_end.h"

namespace platform {

void EndProcessAbruptly() {
  TerminateProcess(GetCurrentProcess(), 137);
  // Only reached when the system refused; end without any handler all the same.
  ExitProcess(137);
}

}  // namespace platform
