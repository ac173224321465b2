#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

namespace upgrade {

// What the updater program reads from shared memory, copied byte for byte: the layout is fixed.
// Texts are 8-bit and zero-terminated inside their fields.
struct ToolUpgradeBlock {
  int32_t m_upgradeMode;
  uint32_t m_hMainWnd;
  char m_moduleBaseUrl[260];
  char m_exeName[260];
  char m_extraText[260];
  char m_upgradeLogUrl[260];
  char m_updaterExitEvent[256];
  char m_toolExitEvent[256];
  char m_changedModules[102400];
  char m_toolName[256];
  char m_serviceKey[256];
  char m_serviceUrl[260];
  char m_moduleListName[260];
  char m_updaterName[260];
};

static_assert(std::is_standard_layout_v<ToolUpgradeBlock>);
static_assert(std::is_trivially_copyable_v<ToolUpgradeBlock>);
static_assert(offsetof(ToolUpgradeBlock, m_upgradeMode) == 0);
static_assert(offsetof(ToolUpgradeBlock, m_hMainWnd) == 4);
static_assert(offsetof(ToolUpgradeBlock, m_moduleBaseUrl) == 8);
static_assert(offsetof(ToolUpgradeBlock, m_exeName) == 268);
static_assert(offsetof(ToolUpgradeBlock, m_extraText) == 528);
static_assert(offsetof(ToolUpgradeBlock, m_upgradeLogUrl) == 788);
static_assert(offsetof(ToolUpgradeBlock, m_updaterExitEvent) == 1048);
static_assert(offsetof(ToolUpgradeBlock, m_toolExitEvent) == 1304);
static_assert(offsetof(ToolUpgradeBlock, m_changedModules) == 1560);
static_assert(offsetof(ToolUpgradeBlock, m_toolName) == 103960);
static_assert(offsetof(ToolUpgradeBlock, m_serviceKey) == 104216);
static_assert(offsetof(ToolUpgradeBlock, m_serviceUrl) == 104472);
static_assert(offsetof(ToolUpgradeBlock, m_moduleListName) == 104732);
static_assert(offsetof(ToolUpgradeBlock, m_updaterName) == 104992);
static_assert(sizeof(ToolUpgradeBlock) == 105252);

// Copies the text with its terminator into the field when it fits; otherwise leaves the field
// empty and returns false, never writing past it.
template <std::size_t N>
bool CopyToField(char (&field)[N], std::string_view text) {
  if (text.size() >= N || text.find('\0') != std::string_view::npos) {
    field[0] = '\0';
    return false;
  }
  text.copy(field, text.size());
  field[text.size()] = '\0';
  return true;
}

// The text of a field, up to its terminator (or its end).
template <std::size_t N>
std::string_view FieldText(const char (&field)[N]) {
  const std::string_view whole(field, N);
  return whole.substr(0, whole.find('\0'));
}

}  // namespace upgrade
