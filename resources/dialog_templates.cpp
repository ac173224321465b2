/*
 * Keeps every dialog of the program as fixed data: a DialogTemplate pairs an id, a window style, a
 * size and a caption with its rows of ControlTemplate, and FindDialogTemplate fetches one by id.
 * Control ids repeat across dialogs (1000, 1005 and 1011 each appear in several), so an id
 * identifies a control only together with its dialog.
 */
#include <algorithm>
#include <iterator>

#include "resource_table.h"

// The dialog templates of the program's windows. Most windows place their controls themselves
// at initialisation, so positions here only matter until then; sizes of controls the windows
// keep ("its own") are the ones that count.
namespace resources {
namespace {

// Window bits shared by controls and dialogs, followed by kinds in the low bits. kAutoCheck and
// kIconStatic share the value 3, so the kind's meaning depends on whether the row names a Button
// or a Static.
constexpr uint32_t kVisible = 0x10000000;
constexpr uint32_t kChild = 0x40000000;
constexpr uint32_t kPopup = 0x80000000;
constexpr uint32_t kCaption = 0x00C00000;
constexpr uint32_t kSysMenu = 0x00080000;
constexpr uint32_t kTabStop = 0x00010000;
constexpr uint32_t kGroup = 0x00020000;
constexpr uint32_t kDisabled = 0x08000000;
constexpr uint32_t kPush = 0x0;
constexpr uint32_t kDefPush = 0x1;
constexpr uint32_t kAutoCheck = 0x3;
constexpr uint32_t kAutoRadio = 0x9;
constexpr uint32_t kIconStatic = 0x3;

// Controls written with kChild alone, such as 1003 and 1017 in kMain, lack kVisible and so start
// hidden.
constexpr uint32_t kButton = kVisible | kChild | kTabStop;
constexpr uint32_t kStatic = kVisible | kChild;
// Has no kCaption, unlike the About box (100), the only template that asks for a title bar.
constexpr uint32_t kPopupDialog = kPopup | kVisible | kSysMenu;

// Rows read id, class, text, style, x, y, width, height. The three labels all use -1 as their id,
// so they cannot be told apart by id. The text "#128" refers to resource 128, which the image
// painter emits as the program icon.
constexpr ControlTemplate kAbout[] = {
    {-1, "Static", "#128", kStatic | kIconStatic, 14, 14, 21, 20},
    {-1, "Static", "Vestra, Version 1.0", kStatic, 40, 14, 114, 8},
    {-1, "Static", "Costume swap tool", kStatic, 40, 26, 114, 8},
    {1, "Button", "确定", kButton | kGroup | kDefPush, 113, 41, 50, 14},
};

constexpr ControlTemplate kMain[] = {
    {1000, "Button", "Close", kButton | kPush, 290, 2, 20, 14},
    {1002, "Button", "Min", kButton | kPush, 268, 2, 20, 14},
    {1003, "Button", "", kChild | kAutoRadio, 10, 180, 10, 10},
    {1004, "Static", "", kStatic, 0, 0, 1, 1},
    {1005, "Button", "Set", kButton | kPush, 246, 2, 20, 14},
    {1011, "Button", "开始游戏", kButton | kPush, 250, 180, 60, 16},
    {1017, "Button", "test", kChild | kTabStop | kPush, 10, 160, 40, 14},
};

constexpr ControlTemplate kListUpdate[] = {
    {1005, "Static", "", kStatic, 110, 30, 39, 36},
    {1006, "Button", "", kButton | kPush, 235, 1, 20, 15},
    {1007, "Button", "", kButton | kPush, 214, 1, 20, 15},
    {1008, "Static", "更新中", kStatic, 93, 89, 100, 8},
    {1009, "Static", "0%", kStatic, 213, 74, 20, 8},
    {1010, "msctls_progress32", "", kStatic, 20, 77, 190, 3},
};

constexpr ControlTemplate kSwapProgress[] = {
    {1011, "Button", "", kButton | kPush, 241, 2, 12, 11},
    {1013, "msctls_progress32", "", kStatic, 33, 50, 193, 10},
    {1018, "Button", "完成", kButton | kPush | kDisabled, 198, 104, 47, 16},
};

constexpr ControlTemplate kSettings[] = {
    {1014, "Button", "基本设置", kButton | kAutoRadio | kGroup, 1, 21, 76, 16},
    {1000, "Button", "X", kButton | kPush, 296, 4, 12, 11},
    {1, "Button", "确定", kButton | kDefPush, 203, 165, 47, 16},
    {2, "Button", "取消", kButton | kPush, 256, 165, 47, 16},
};

constexpr ControlTemplate kSettingsPage[] = {
    {157, "Edit", "", kVisible | kChild | kTabStop | kGroup, 17, 34, 153, 11},
    {1011, "Button", "浏 览", kButton | kPush, 177, 30, 47, 16},
    {158, "Button", "下次不再提示", kButton | kAutoCheck | kGroup, 14, 118, 107, 12},
    {159, "Button", "隐藏到任务栏通知区域，不退出程序", kButton | kAutoRadio | kGroup, 14, 81, 107,
     12},
    {160, "Button", "退出程序", kButton | kAutoRadio | kGroup, 14, 100, 107, 12},
};

constexpr ControlTemplate kMessage[] = {
    {1, "Button", "确定", kButton | kDefPush, 229, 118, 47, 16},
    {1011, "Button", "X", kButton | kPush, 269, 2, 12, 11},
    {2, "Button", "取消", kButton | kPush, 229, 160, 47, 16},
};

constexpr ControlTemplate kCloseSetting[] = {
    {1000, "Button", "X", kButton | kPush, 198, 4, 12, 11},
    {158, "Button", "下次不再提示", kButton | kAutoCheck | kGroup, 20, 80, 107, 12},
    {1, "Button", "确定", kButton | kDefPush, 160, 103, 47, 16},
    {159, "Button", "隐藏到任务栏通知区域，不退出程序", kButton | kAutoRadio | kGroup, 20, 43, 107,
     12},
    {160, "Button", "退出程序", kButton | kAutoRadio | kGroup, 20, 62, 107, 12},
};

// Rows read id, style, width, height, caption, controls. Every id in this table is distinct, so a
// lookup has exactly one answer. 129 and 156 are kChild templates meant to sit inside another
// window, and 129 has no controls.
constexpr DialogTemplate kTemplates[] = {
    {100, kPopup | kCaption | kSysMenu | kVisible, 170, 62, "About Vestra", kAbout},
    {102, kPopupDialog, 320, 200, "Vestra", kMain},
    {109, kPopupDialog, 256, 116, "Qelvar-换装", kListUpdate},
    {110, kPopupDialog, 257, 125, "提示", kSwapProgress},
    {129, kChild, 316, 183, "", {}},
    {145, kPopupDialog, 316, 183, "软件设置", kSettings},
    {156, kChild, 237, 140, "", kSettingsPage},
    {159, kPopupDialog, 316, 183, "提示", kMessage},
    {161, kPopupDialog, 316, 183, "退出提示", kCloseSetting},
};

}  // namespace

// Walks the nine templates in order and returns the one whose id matches, or nullptr when none
// does, so callers must check for null.
const DialogTemplate* FindDialogTemplate(int id) {
  const auto* found = std::find_if(std::begin(kTemplates), std::end(kTemplates),
                                   [id](const DialogTemplate& entry) { return entry.id == id; });
  return found == std::end(kTemplates) ? nullptr : found;
}

}  // namespace resources
