#pragma once

#include "upgrade/upgrade_state.h"

namespace upgrade {

// The start-up question about the costume packs, asked of the built-in service address before any
// window exists: where the pack index is, its MD5, and where packs are fetched from. Fills
// settings::m_strModuleListCfgFileMD5, m_strModuleListCfgFileURL and m_strModuleFileDownBaseURL
// with the answers, or with the values kept in "ToolUpgrade.dat" for those the service did not
// give. 1 when the service answered with code "100", else 0. The report, when given, receives
// the three values and where each came from.
int CheckPackVersion(CheckReport* report = nullptr);

}  // namespace upgrade
