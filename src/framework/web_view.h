#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/wnd.h"

namespace framework {

// A key a web view keeps from its page: a virtual key, with or without Ctrl.
struct KeyChord {
  UINT key = 0;
  bool control = false;
};

// A child control that shows a web page (our stand-in for the browser control). The host gives
// the page's top document a script object whose methods call back into this process and wait
// for the answer, so that a page's call returns only once the host has finished, modal windows
// included. The host also decides which keys, menus and drops reach the page.
//
// Every call belongs to the user-interface thread.
class CWebView : public CWnd {
 public:
  enum class ResultType { Text, Boolean };
  // Gets the script's argument (UTF-8, empty for methods without one) and answers UTF-8 text;
  // a Boolean method answers "true" for true, anything else is false.
  using ScriptMethod = std::function<std::string(const std::string& argument)>;
  struct ExternalMethod {
    std::string name;
    ResultType type = ResultType::Text;
    bool takesArgument = false;
    ScriptMethod handler;
  };
  using ScriptResult = std::function<void(bool ok, const std::string& value)>;

  // Longest argument a page can hand to a method, in UTF-8 bytes; a longer call fails.
  static constexpr std::size_t kMaxArgumentBytes = 4u << 20;

  CWebView();
  ~CWebView() override;

  // Creates the view as a child control. The page's cookies, storage and caches are kept in
  // dataFolder; an empty folder keeps them in memory for the life of the process.
  bool Create(const CRect& rect, CWnd* parent, int id, const std::string& dataFolder);

  // The object the top document of every page loaded afterwards finds as window.<objectName>.
  // Its methods return real booleans and texts; a call that cannot be made gives false or the
  // empty text, never a script exception.
  void SetExternalObject(const std::string& objectName, std::vector<ExternalMethod> methods);
  // A click on an element of the top document with one of these ids reaches the handler.
  void SetElementClickHandler(std::vector<std::string> ids,
                              std::function<void(const std::string& id)> handler);
  // Keys the page never sees.
  void SetSwallowedKeys(std::vector<KeyChord> keys);
  void SetContextMenuEnabled(bool enabled);
  // Hides the top document's scroll bars (and its scrolling); parts of the page still scroll.
  void SetScrollBarsHidden(bool hidden);
  // Whether something dropped on the page reaches it (a dropped file would open in the view).
  void SetDropTargetEnabled(bool enabled);
  bool IsDropTarget() const;

  // The address is UTF-8 (addresses are ASCII in practice).
  void Navigate(const std::string& url);
  std::string GetLocationURL() const;
  bool IsLoading() const;
  // Runs a script in the top document without waiting; done gets its value as JSON text.
  void ExecuteScript(const std::string& script, ScriptResult done);

  // Accepts the certificate (PEM text) for the host in every view of the process, as for a
  // server of our own whose certificate no authority signed.
  static bool TrustCertificateForHost(const std::string& certificatePem, const std::string& host);

  // The random token that the injected object sends with every call and without which a call
  // is refused; one per process.
  static const std::string& CallToken();
  // Calls from pages that have arrived and have not been answered yet.
  static int OpenCallCount();

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  struct State;

 private:
  State* m_state = nullptr;
};

}  // namespace framework
