#pragma once

// The two version checks the program makes, run from a terminal.
namespace cli {

// Asks the version service about the costume packs and about the program itself, and prints
// every value each check ended with and whether it came from the service or from
// "ToolUpgrade.dat". 0 when both questions were answered, else 1.
int RunCheck();

}  // namespace cli
