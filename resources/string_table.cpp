/*
 * Maps string-resource numbers to UTF-8 texts by a linear search of a fixed table. A number that
 * is not in the table yields null, and if a number were listed twice the earlier entry would win.
 */
#include "string_table.h"

#include <algorithm>
#include <iterator>

namespace resources {
namespace {

struct StringEntry {
  int id;
  const char* text;
};

// The numbers need not be contiguous or sorted; the search does not rely on their order.
constexpr StringEntry kStrings[] = {
    {101, "&About Vestra..."},
    {102, "Vestra"},
    {103, "宋体"},
    {104, "Qelvar-换装"},
    {105, "正在更新服装列表"},
    {106, "正在加载服装信息"},
    {107, "替换中..."},
    {108, "还原中..."},
    {112, "替换失败"},
    {113, "下载中..."},
    {114, "软件设置"},
    {115, "选择游戏路径"},
    {116, "游戏可执行文件|Launcher.exe|所有exe(*.exe)|*.exe|所有文件(*.*)|*.*||"},
    {117, "退出提示"},
    {118, "关闭主面板时："},
    {142, "正在更新服装文件"},
};

}  // namespace

const char* FindString(int id) {
  const auto* found = std::find_if(std::begin(kStrings), std::end(kStrings),
                                   [id](const StringEntry& entry) { return entry.id == id; });
  return found == std::end(kStrings) ? nullptr : found->text;
}

}  // namespace resources
