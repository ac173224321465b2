#include "bridge/web_dlg.h"

#include "bridge/apply_text.h"
#include "bridge/change_skin_pop_wnd.h"
#include "engine/cloth_manager.h"
#include "framework/text_encoding.h"
#include "platform/code_page.h"
#include "platform/files.h"
#include "platform/game_window.h"
#include "settings/process_values.h"
#include "ui/message_dlg.h"
#include "ui/set_dlg.h"

using namespace framework;

namespace {

constexpr const char* kGamePathMessage = "游戏路径不正常,请重新设置路径";
constexpr const char* kGameRunningMessage =
    "游戏正在运行中,请退出游戏后,再尝试生成模型,避免服装模式错误．";

constexpr int kApplyMode = 1;
constexpr int kRestoreMode = 4;

// One script call at a time in the whole process: a call that arrives while another one waits
// in a modal window (a progress window, a message box) would run the engine under it.
bool g_callOpen = false;

class CallGuard {
 public:
  CallGuard() : m_taken(!g_callOpen) { g_callOpen = true; }
  ~CallGuard() {
    if (m_taken) {
      g_callOpen = false;
    }
  }
  CallGuard(const CallGuard&) = delete;
  CallGuard& operator=(const CallGuard&) = delete;
  bool Taken() const { return m_taken; }

 private:
  bool m_taken;
};

// The page's text in the system code page; false when it is too long or holds a character the
// code page cannot hold (a swap must never run on altered names).
bool PageTextToSystem(const std::string& utf8, std::string& text) {
  if (utf8.size() > CWebDlg::kMaxApplyTextBytes) {
    return false;
  }
  std::u16string wide;
  bool invalid = false;
  if (!platform::MultiByteToWide(platform::kCodePageUtf8, utf8, wide, &invalid) || invalid) {
    return false;
  }
  const uint32_t codePage = platform::GetSystemCodePage();
  if (codePage == platform::kCodePageUtf8) {
    text = utf8;
    return true;
  }
  bool usedDefault = false;
  return platform::WideToMultiByte(codePage, wide, text, nullptr, &usedDefault) && !usedDefault;
}

}  // namespace

CWebDlg::CWebDlg(const std::string& url, CWnd* parent)
    : CSkinHtmlDlg(IDD, url, parent), m_strUrl(url) {
  m_dwHostFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO | DOCHOSTUIFLAG_THEME;
}

bool CWebDlg::OnInitDialog() {
  // The page's host only; this child keeps its frame as it is.
  InitHtmlHost();
  return true;
}

std::vector<CWebView::ExternalMethod> CWebDlg::GetExternalMethods() {
  using Type = CWebView::ResultType;
  const auto answer = [](bool value) { return std::string(value ? "true" : "false"); };
  return {
      {"getCurrentClothes", Type::Text, false,
       [this](const std::string&) {
         const CallGuard guard;
         return guard.Taken() ? ToUtf8(getCurrentClothes()) : std::string();
       }},
      {"applyCloth", Type::Boolean, true,
       [this, answer](const std::string& argument) {
         const CallGuard guard;
         std::string text;
         return answer(guard.Taken() && PageTextToSystem(argument, text) && applyCloth(text));
       }},
      {"recoverAll", Type::Boolean, false,
       [this, answer](const std::string&) {
         const CallGuard guard;
         return answer(guard.Taken() && recoverAll());
       }},
  };
}

std::vector<CSkinHtmlDlg::HtmlEvent> CWebDlg::GetHtmlEvents() {
  return {{"ButtonOK", [this] { OnOK(); }}, {"ButtonCancel", [this] { OnCancel(); }}};
}

std::string CWebDlg::getCurrentClothes() {
  return engine::ClothManager::Instance().GetCurrentClothesJson();
}

bool CWebDlg::IsGameRunning() {
  if (!platform::IsGameRunning()) {
    return false;
  }
  CMessageDlg(FromUtf8(kGameRunningMessage), this).DoModal();
  return true;
}

bool CWebDlg::RefuseWrongGameFolder() {
  CMessageDlg(FromUtf8(kGamePathMessage), this).DoModal();
  CSetDlg(this).DoModal();
  return false;
}

bool CWebDlg::applyCloth(const std::string& text) {
  if (IsGameRunning()) {
    return false;
  }
  // An empty location, or one without the cooked-package folder: the swap would work on the
  // wrong folder (and a restore there would forget every swap in force).
  if (settings::g_strGamePath.empty() ||
      !platform::IsFolder(engine::ClothManager::Instance().GetCookedDirectory())) {
    return RefuseWrongGameFolder();
  }
  std::vector<engine::ClothSwapRequest> requests;
  const ApplyTextKind kind = ReadApplyText(text, requests);
  if (kind == ApplyTextKind::NotAList || kind == ApplyTextKind::NoneUsable) {
    return false;
  }
  CChangeSKinPopWnd window(kApplyMode, this);
  window.m_requests = std::move(requests);
  const INT_PTR result = window.DoModal();
  // Skipped elements were asked for and not done: the page must not hear "done".
  return result == 1 && kind != ApplyTextKind::SomeSkipped;
}

bool CWebDlg::recoverAll() {
  if (IsGameRunning()) {
    return false;
  }
  if (!platform::IsFolder(engine::ClothManager::Instance().GetCookedDirectory())) {
    return RefuseWrongGameFolder();
  }
  CChangeSKinPopWnd window(kRestoreMode, this);
  return window.DoModal() == 1;
}
