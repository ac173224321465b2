#pragma once

#include <string_view>

// What the program tells the version service about itself, and the key of its state file.
namespace upgrade {

// The costume packs, asked about at start-up before any window is shown.
inline constexpr std::string_view kPackToolName = "VestraClothPack";
inline constexpr std::string_view kPackServiceKey = "zqpm!@#%^*90817*&3!tv$)(~*gr";

// The program itself, asked about by the upgrade controller once the main window is up.
inline constexpr std::string_view kProgramName = "Vestra";
inline constexpr std::string_view kProgramServiceKey = "!tRw$8{}';/,27-qe)(*5^<?kz~mN][&";

// "ToolUpgrade.dat" keeps every value enciphered under this key.
inline constexpr std::string_view kStateKey = "quietharborlanternsx4820517!!!";

inline constexpr std::string_view kServicePath = "/Interfaces/AloneToolVer.aspx";

}  // namespace upgrade
