/*
 * Hosts a WebKitGTK web view as a child window and connects its page to native handlers. Create
 * builds the view on one web context per data folder, registers its State in LiveViews and
 * installs a document-start script. That script calls back with synchronous POSTs to a private URI
 * scheme, each carrying the process token. OnSchemeRequest passes each request to Serve, which
 * checks the method, view, size and token before dispatching to a click handler or an
 * ExternalMethod, and Finish sends the answer. WM_DESTROY unregisters the view, so later calls are
 * refused.
 */
#include "framework/web_view.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string_view>

#include "framework/text_encoding.h"
#include "framework/threads.h"
#include "framework/window_table.h"

namespace framework {

// Everything a view's callbacks and Serve read; setters may fill it before Create, and
// InstallScript applies it once a content manager exists.
struct CWebView::State {
  WebKitWebView* view = nullptr;
  WebKitUserContentManager* content = nullptr;
  std::string objectName;
  std::vector<ExternalMethod> methods;
  std::vector<std::string> clickIds;
  std::function<void(const std::string&)> clickHandler;
  std::vector<KeyChord> swallowedKeys;
  bool contextMenu = true;
  bool scrollBarsHidden = false;
  GtkTargetList* dropTargets = nullptr;  // the view's own, kept while drops are refused
};

namespace {

// The page's calls travel as requests to this scheme, which only this process answers.
constexpr const char* kScheme = "vestra-bridge";
// The base the injected script puts before kCallPath or kClickPath; Serve looks only at the path,
// so the host part carries no meaning there.
constexpr const char* kSchemeBase = "vestra-bridge://bridge";
constexpr std::string_view kCallPath = "/call/";
constexpr std::string_view kClickPath = "/click";

constexpr guint kStatusOk = 200;
constexpr guint kStatusRefused = 403;
constexpr guint kStatusNotFound = 404;
constexpr guint kStatusWrongMethod = 405;
constexpr guint kStatusTooLarge = 413;
constexpr guint kStatusFailed = 500;

int g_openCalls = 0;

// The views whose pages may call this process, by their toolkit widget.
std::map<WebKitWebView*, CWebView::State*>& LiveViews() {
  static auto* views = new std::map<WebKitWebView*, CWebView::State*>();
  return *views;
}

// Four 32-bit values from std::random_device, each printed as eight lowercase hex digits, give a
// 32-character token.
std::string MakeToken() {
  std::random_device random;
  std::string token;
  for (int part = 0; part < 4; ++part) {
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(random()));
    token += hex;
  }
  return token;
}

// A UTF-8 text as a script string literal.
std::string ScriptString(std::string_view text) {
  std::string literal = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      literal += '\\';
      literal += c;
    } else if (byte < 0x20 || c == '<' || c == '>') {
      char escaped[7];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      literal += escaped;
    } else {
      literal += c;
    }
  }
  return literal + "\"";
}

// The object injected into the top document before the page's own scripts run. It keeps the
// request functions it needs from that moment, so that a page replacing them later neither
// breaks the calls nor sees the token; and it never lets an exception out to the page.
std::string BuildInjectedScript(const CWebView::State& state) {
  // open's third argument false makes each request synchronous, so a method returns only once
  // Serve has answered; the body is the token, a newline, then the argument.
  std::string script = R"JS((function () {
  'use strict';
  var apply = Reflect.apply, Request = XMLHttpRequest, proto = Request.prototype;
  var open = proto.open, send = proto.send, describe = Object.getOwnPropertyDescriptor;
  var statusOf = describe(proto, 'status').get, textOf = describe(proto, 'responseText').get;
  var toText = String, freeze = Object.freeze, defineProperty = Object.defineProperty;
  var token = )JS" + ScriptString(CWebView::CallToken()) +
                       R"JS(;
  var base = )JS" + ScriptString(kSchemeBase) +
                       R"JS(;
  function post(path, argument) {
    try {
      var request = new Request();
      apply(open, request, ['POST', base + path, false]);
      apply(send, request, [token + '\n' + argument]);
      return apply(statusOf, request, []) === 200 ? apply(textOf, request, []) : null;
    } catch (error) {
      return null;
    }
  }
  function textArgument(value) {
    try {
      return toText(value);
    } catch (error) {
      return null;
    }
  }
  function booleanMethod(name, takesArgument) {
    return function (value) {
      var argument = takesArgument ? textArgument(value) : '';
      return argument !== null && post('/call/' + name, argument) === 'true';
    };
  }
  function textMethod(name, takesArgument) {
    return function (value) {
      var argument = takesArgument ? textArgument(value) : '';
      var answer = argument === null ? null : post('/call/' + name, argument);
      return answer === null ? '' : answer;
    };
  }
  var object = {};
)JS";
  // Each method gets a function that posts to /call/ followed by its name; a Boolean method yields
  // true only for the exact answer true, and a Text method yields the empty text when the call is
  // refused or fails.
  for (const CWebView::ExternalMethod& method : state.methods) {
    script += "  object[" + ScriptString(method.name) + "] = " +
              (method.type == CWebView::ResultType::Boolean ? "booleanMethod(" : "textMethod(") +
              ScriptString(method.name) + ", " + (method.takesArgument ? "true" : "false") + ");\n";
  }
  script += "  freeze(object);\n";
  // defineProperty leaves the property non-writable and non-enumerable but configurable; a throw,
  // as when window already has a non-configurable property of that name, is swallowed so the rest
  // of the script still runs.
  if (!state.objectName.empty()) {
    script += "  try {\n    defineProperty(window, " + ScriptString(state.objectName) +
              ", {value: object, configurable: true});\n  } catch (error) {}\n";
  }
  // The listener runs in the capture phase and walks from the clicked node up through its
  // ancestors, posting only the nearest id in the list, so an inner match wins over an outer one.
  if (!state.clickIds.empty()) {
    script += "  var clickIds = [";
    for (std::size_t i = 0; i < state.clickIds.size(); ++i) {
      script += (i ? ", " : "") + ScriptString(state.clickIds[i]);
    }
    script += R"JS(];
  document.addEventListener('click', function (event) {
    try {
      for (var node = event.target; node; node = node.parentNode) {
        if (typeof node.id === 'string' && clickIds.indexOf(node.id) >= 0) {
          post('/click', node.id);
          return;
        }
      }
    } catch (error) {}
  }, true);
)JS";
  }
  return script + "})();\n";
}

bool TakesCalls(const CWebView::State& state) {
  return !state.methods.empty() || !state.objectName.empty() || !state.clickIds.empty();
}

// Without a content manager (before Create or after WM_DESTROY), the settings stay only in State,
// and Create calls this again. Style sheets and scripts are each cleared first, so repeated calls
// never stack copies; the style sheet is installed even when the view takes no calls.
void InstallScript(CWebView::State& state) {
  if (!state.content) {
    return;
  }
  webkit_user_content_manager_remove_all_style_sheets(state.content);
  if (state.scrollBarsHidden) {
    WebKitUserStyleSheet* sheet = webkit_user_style_sheet_new(
        "html { overflow: hidden !important; }", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_STYLE_LEVEL_USER, nullptr, nullptr);
    webkit_user_content_manager_add_style_sheet(state.content, sheet);
    webkit_user_style_sheet_unref(sheet);
  }
  webkit_user_content_manager_remove_all_scripts(state.content);
  if (!TakesCalls(state)) {
    return;
  }
  const std::string source = BuildInjectedScript(state);
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(state.content, script);
  webkit_user_script_unref(script);
}

struct Answer {
  guint status = kStatusFailed;
  std::string body;
};

// The request's body, at most limit bytes; false when it is longer or cannot be read.
bool ReadBody(WebKitURISchemeRequest* request, std::size_t limit, std::string& body) {
  // A request without a body stream yields an empty body and true; Serve then refuses it, because
  // the token check needs more bytes than the token.
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) {
    return true;
  }
  bool fits = true;
  char buffer[16384];
  for (;;) {
    const gssize got = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
    if (got < 0) {
      fits = false;
      break;
    }
    if (got == 0) {
      break;
    }
    // Checked before appending, so the body never exceeds the limit; with the 32-character token,
    // the limit is 32 + 1 + 4194304 bytes.
    if (body.size() + static_cast<std::size_t>(got) > limit) {
      fits = false;
      break;
    }
    body.append(buffer, static_cast<std::size_t>(got));
  }
  g_object_unref(stream);
  return fits;
}

// Decides a page's request. The handler may run modal windows; the request's view may go away
// meanwhile, so nothing of the view is touched after the handler returns.
Answer Serve(WebKitURISchemeRequest* request) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (!method || std::strcmp(method, "POST") != 0) {
    return {kStatusWrongMethod, {}};
  }
  // Only a view that gave its page an object or listens to clicks takes calls.
  auto view = LiveViews().find(webkit_uri_scheme_request_get_web_view(request));
  if (view == LiveViews().end() || !TakesCalls(*view->second)) {
    return {kStatusRefused, {}};
  }
  std::string body;
  const std::string& token = CWebView::CallToken();
  // The limit allows the token, its newline and kMaxArgumentBytes of argument; a longer or
  // unreadable body gets 413.
  if (!ReadBody(request, token.size() + 1 + CWebView::kMaxArgumentBytes, body)) {
    return {kStatusTooLarge, {}};
  }
  // The body must start with the token and a newline; an empty argument is allowed, since a body
  // of exactly the token plus its newline passes the length test.
  if (body.size() <= token.size() || body.compare(0, token.size(), token) != 0 ||
      body[token.size()] != '\n') {
    return {kStatusRefused, {}};
  }
  const std::string argument = body.substr(token.size() + 1);
  const CWebView::State& state = *view->second;
  const std::string_view path = webkit_uri_scheme_request_get_path(request);
  // The click path must match exactly, and the id must be in clickIds, so the page cannot name any
  // other id.
  if (path == kClickPath) {
    if (!state.clickHandler ||
        std::find(state.clickIds.begin(), state.clickIds.end(), argument) == state.clickIds.end()) {
      return {kStatusNotFound, {}};
    }
    // The handler is copied before the call, so it stays alive if it replaces the view's handler
    // or the view is destroyed meanwhile.
    const auto handler = state.clickHandler;
    handler(argument);
    return {kStatusOk, {}};
  }
  if (!path.starts_with(kCallPath)) {
    return {kStatusNotFound, {}};
  }
  // For example, the path /call/getName selects the method named getName; an empty name, an
  // unknown one or one without a handler gets 404.
  const std::string_view name = path.substr(kCallPath.size());
  const auto found =
      std::find_if(state.methods.begin(), state.methods.end(),
                   [name](const CWebView::ExternalMethod& entry) { return entry.name == name; });
  if (found == state.methods.end() || !found->handler) {
    return {kStatusNotFound, {}};
  }
  // Copied for the same reason as the click handler; its text becomes the body of a 200 answer.
  const CWebView::ScriptMethod handler = found->handler;
  return {kStatusOk, handler(argument)};
}

void Finish(WebKitURISchemeRequest* request, const Answer& answer) {
  // The body is wrapped in GBytes and a memory stream whose length is given to the response; the
  // local references are dropped only after the request is finished.
  GBytes* bytes = g_bytes_new(answer.body.data(), answer.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(answer.body.size()));
  webkit_uri_scheme_response_set_status(response, answer.status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, "text/plain; charset=utf-8");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Pages come from our servers over http or https; what protects a call is the token and
  // the view it comes from, so any origin may read the answer.
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Every request is answered, whatever the handler does and whether or not its view still
// exists by then: the page waits for the answer.
void OnSchemeRequest(WebKitURISchemeRequest* request, gpointer) {
  // The extra reference keeps the request valid through a handler that runs modal windows, until
  // it is finished.
  g_object_ref(request);
  ++g_openCalls;
  Answer answer;
  try {
    // Catching everything here turns an exception in a handler into a 500 answer instead of
    // letting it unwind into WebKit's callback.
    answer = Serve(request);
  } catch (...) {
    answer = {kStatusFailed, {}};
  }
  Finish(request, answer);
  --g_openCalls;
  g_object_unref(request);
}

std::map<std::string, WebKitWebContext*>& Contexts() {
  static auto* contexts = new std::map<std::string, WebKitWebContext*>();
  return *contexts;
}

struct TrustedCertificate {
  GTlsCertificate* certificate;
  std::string host;
};

std::vector<TrustedCertificate>& TrustedCertificates() {
  static auto* certificates = new std::vector<TrustedCertificate>();
  return *certificates;
}

// One context per data folder: the scheme is registered on each, and WebKit keeps a folder to
// one context.
WebKitWebContext* ContextFor(const std::string& dataFolder) {
  std::map<std::string, WebKitWebContext*>* contexts = &Contexts();
  if (auto found = contexts->find(dataFolder); found != contexts->end()) {
    return found->second;
  }
  WebKitWebContext* context = nullptr;
  if (dataFolder.empty()) {
    context = webkit_web_context_new_ephemeral();
  } else {
    std::string folder = ToUtf8(dataFolder);
    // Trailing slashes or backslashes are dropped, so /data/web/ becomes /data/web, but a lone /
    // stays.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) {
      folder.pop_back();
    }
    // Website data lives in the folder, the cache in its cache subfolder and the cookies in
    // cookies.sqlite beside them; the deprecated cookie call is wrapped so that it raises no
    // warning.
    const std::string cache = folder + "/cache";
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", folder.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    context = webkit_web_context_new_with_website_data_manager(manager);
    const std::string cookies = folder + "/cookies.sqlite";
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_object_unref(manager);
  }
  webkit_web_context_register_uri_scheme(context, kScheme, OnSchemeRequest, nullptr, nullptr);
  // Answerable from https pages too, and readable across origins.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
  // Certificates accepted before this context existed are applied to it as well;
  // TrustCertificateForHost covers the contexts that already exist.
  for (const TrustedCertificate& trusted : TrustedCertificates()) {
    webkit_web_context_allow_tls_certificate_for_host(context, trusted.certificate,
                                                      trusted.host.c_str());
  }
  (*contexts)[dataFolder] = context;
  return context;
}

gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                       gpointer data) {
  // Returning TRUE stops WebKit from showing its menu, so a disabled menu is swallowed.
  return static_cast<CWebView::State*>(data)->contextMenu ? FALSE : TRUE;
}

gboolean OnViewKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  const auto* state = static_cast<CWebView::State*>(data);
  // Keys with no virtual-key mapping always reach the page. Both press and release come here, so a
  // swallowed chord loses both halves; Ctrl must match exactly, so Ctrl+F and F are different
  // chords.
  const UINT key = VirtualKey(event->keyval);
  if (key == 0) {
    return FALSE;
  }
  const bool control = (event->state & GDK_CONTROL_MASK) != 0;
  const bool swallowed = std::any_of(
      state->swallowedKeys.begin(), state->swallowedKeys.end(),
      [&](const KeyChord& chord) { return chord.key == key && chord.control == control; });
  return swallowed ? TRUE : FALSE;
}

struct PendingScript {
  CWebView::ScriptResult done;
};

void OnScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back the PendingScript that ExecuteScript allocated, so it is freed on every return.
  std::unique_ptr<PendingScript> pending(static_cast<PendingScript*>(data));
  GError* error = nullptr;
  JSCValue* value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
  if (!value) {
    const std::string message = error ? error->message : "";
    g_clear_error(&error);
    if (pending->done) {
      pending->done(false, message);
    }
    return;
  }
  std::string text;
  // undefined is reported as the text undefined; any other value as its JSON text, or as the empty
  // text if the conversion gives nothing, still with ok true.
  if (jsc_value_is_undefined(value)) {
    text = "undefined";
  } else if (char* json = jsc_value_to_json(value, 0)) {
    text = json;
    g_free(json);
  }
  g_object_unref(value);
  if (pending->done) {
    pending->done(true, text);
  }
}

}  // namespace

CWebView::CWebView() : m_state(new State) {}

CWebView::~CWebView() {
  // Destroyed here, while this class still answers WM_DESTROY and forgets the view.
  DestroyWindow();
  if (m_state->dropTargets) {
    gtk_target_list_unref(m_state->dropTargets);
  }
  delete m_state;
}

const std::string& CWebView::CallToken() {
  static const std::string token = MakeToken();
  return token;
}

int CWebView::OpenCallCount() { return g_openCalls; }

// The PEM text is NUL-terminated, so -1 lets GLib find its length; an unparsable certificate
// returns false and changes nothing.
bool CWebView::TrustCertificateForHost(const std::string& certificatePem, const std::string& host) {
  GTlsCertificate* certificate =
      g_tls_certificate_new_from_pem(certificatePem.c_str(), -1, nullptr);
  if (!certificate) {
    return false;
  }
  // The certificate and host are kept for the contexts ContextFor makes later, and applied now to
  // every existing one.
  TrustedCertificates().push_back({certificate, host});
  for (const auto& [folder, context] : Contexts()) {
    webkit_web_context_allow_tls_certificate_for_host(context, certificate, host.c_str());
  }
  return true;
}

bool CWebView::Create(const CRect& rect, CWnd* parent, int id, const std::string& dataFolder) {
  AssertUiThread("CWebView::Create");
  WindowRecord* parentRecord = parent ? WindowTable::Find(parent->m_hWnd) : nullptr;
  // Fails when the view already exists, when the parent is not a known window or when the
  // framework cannot start.
  if (m_hWnd != 0 || !parentRecord || !InitFramework()) {
    return false;
  }
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  GtkWidget* widget =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", ContextFor(dataFolder),
                              "user-content-manager", content, nullptr));
  g_object_unref(content);
  auto* view = WEBKIT_WEB_VIEW(widget);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_hardware_acceleration_policy(settings,
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);

  // The widget is handed to the window table as a hosted child; if that fails, the widget is still
  // floating, so sinking and unreffing it destroys it.
  WindowRecord* record = WindowTable::Create(WindowKind::Hosted, "", WS_CHILD | WS_VISIBLE, rect,
                                             parentRecord, id, widget);
  if (!record) {
    g_object_ref_sink(widget);
    g_object_unref(widget);
    return false;
  }
  WindowTable::Bind(*record, this);
  m_state->view = view;
  m_state->content = content;
  // Registering in LiveViews is what lets Serve accept this view's calls; the signals get the
  // State as data and are disconnected by that data on WM_DESTROY.
  LiveViews()[view] = m_state;
  g_signal_connect(widget, "context-menu", G_CALLBACK(OnContextMenu), m_state);
  g_signal_connect(widget, "key-press-event", G_CALLBACK(OnViewKey), m_state);
  g_signal_connect(widget, "key-release-event", G_CALLBACK(OnViewKey), m_state);
  InstallScript(*m_state);
  return true;
}

void CWebView::SetExternalObject(const std::string& objectName,
                                 std::vector<ExternalMethod> methods) {
  m_state->objectName = objectName;
  m_state->methods = std::move(methods);
  InstallScript(*m_state);
}

void CWebView::SetElementClickHandler(std::vector<std::string> ids,
                                      std::function<void(const std::string& id)> handler) {
  m_state->clickIds = std::move(ids);
  m_state->clickHandler = std::move(handler);
  InstallScript(*m_state);
}

void CWebView::SetSwallowedKeys(std::vector<KeyChord> keys) {
  // OnViewKey reads the keys on each key event, so no reinstall is needed; the same holds for the
  // context-menu flag.
  m_state->swallowedKeys = std::move(keys);
}

void CWebView::SetContextMenuEnabled(bool enabled) { m_state->contextMenu = enabled; }

void CWebView::SetScrollBarsHidden(bool hidden) {
  m_state->scrollBarsHidden = hidden;
  InstallScript(*m_state);
}

void CWebView::SetDropTargetEnabled(bool enabled) {
  GtkWidget* widget = GTK_WIDGET(m_state->view);
  if (!widget || enabled == IsDropTarget()) {
    return;
  }
  if (enabled) {
    // No default handling is set, so WebKit's own drag handlers keep deciding; the target list
    // saved when drops were turned off is restored.
    gtk_drag_dest_set(widget, static_cast<GtkDestDefaults>(0), nullptr, 0,
                      static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_MOVE |
                                                 GDK_ACTION_LINK | GDK_ACTION_PRIVATE));
    gtk_drag_dest_set_target_list(widget, m_state->dropTargets);
    return;
  }
  // Before unsetting, the view's own target list is kept with an extra reference, replacing any
  // list saved earlier, so a later enable can restore it.
  if (GtkTargetList* targets = gtk_drag_dest_get_target_list(widget)) {
    if (m_state->dropTargets) {
      gtk_target_list_unref(m_state->dropTargets);
    }
    m_state->dropTargets = gtk_target_list_ref(targets);
  }
  gtk_drag_dest_unset(widget);
}

bool CWebView::IsDropTarget() const {
  return m_state->view && gtk_drag_dest_get_target_list(GTK_WIDGET(m_state->view)) != nullptr;
}

void CWebView::Navigate(const std::string& url) {
  if (m_state->view) {
    webkit_web_view_load_uri(m_state->view, url.c_str());
  }
}

std::string CWebView::GetLocationURL() const {
  const char* uri = m_state->view ? webkit_web_view_get_uri(m_state->view) : nullptr;
  return uri ? uri : "";
}

bool CWebView::IsLoading() const {
  return m_state->view && webkit_web_view_is_loading(m_state->view);
}

void CWebView::ExecuteScript(const std::string& script, ScriptResult done) {
  if (!m_state->view) {
    if (done) {
      done(false, "no view");
    }
    return;
  }
  // The length is passed, so the script text may hold NUL bytes; from here the PendingScript is
  // owned by OnScriptDone.
  webkit_web_view_evaluate_javascript(m_state->view, script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
                                      OnScriptDone, new PendingScript{std::move(done)});
}

LRESULT CWebView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  // Removing the view from LiveViews makes later requests from its page get 403. Disconnecting the
  // signals before clearing the pointers stops callbacks from reaching State, and the cleared
  // pointers make the methods that use the view do nothing.
  if (message == WM_DESTROY && m_state->view) {
    // A call still open on this view is answered when its handler returns; it finds the view
    // gone and touches nothing of it.
    LiveViews().erase(m_state->view);
    g_signal_handlers_disconnect_by_data(m_state->view, m_state);
    m_state->view = nullptr;
    m_state->content = nullptr;
  }
  return CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace framework
