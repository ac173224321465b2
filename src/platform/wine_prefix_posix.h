#pragma once

#include <string>

// The Wine prefix a game installed under Wine lives in, as our Linux programs see it.
namespace platform::posix {

// $WINEPREFIX, else ~/.wine; empty when neither can be known.
std::string ConfiguredWinePrefix();

// Whether a wineserver serves the prefix now. It is asked without starting anything: a running
// server holds a write lock on the "lock" file of its folder, which is named after the prefix's
// device and inode, under /tmp/.wine-<uid> or, with Debian's Wine, under the temporary folder
// the prefix's "wineserver" file names.
bool IsWineServerRunning(const std::string& prefix);

}  // namespace platform::posix
