#include "pages.h"

#include <string>
#include <string_view>

#include "http_date.h"
#include "static_files.h"

namespace vestra_server {
namespace {

// The costume page asks the program through window.external; the embedded browser may answer
// directly or with a Promise, so every answer goes through Promise.resolve. "Apply" sends the
// request.json that lies beside the page's server root (the demo world writes one).
constexpr const char* kCostumePage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Vestra</title>
<style>
body { font-family: sans-serif; margin: 8px; font-size: 13px; }
button { margin-right: 6px; }
pre { background: #f4f4f4; padding: 6px; white-space: pre-wrap; }
</style></head>
<body>
<div>
<button id="apply">Apply request.json</button>
<button id="restore">Restore all</button>
<button id="refresh">Current costumes</button>
</div>
<pre id="report"></pre>
<script>
function ask(call) {
  if (!window.external || !(call in window.external)) {
    return Promise.reject(new Error("window.external." + call + " is not available"));
  }
  return Promise.resolve(window.external[call].apply(window.external,
      Array.prototype.slice.call(arguments, 1)));
}
function show(text) { document.getElementById("report").textContent = text; }
function refresh() { ask("getCurrentClothes").then(show, function (e) { show(String(e)); }); }
document.getElementById("apply").onclick = function () {
  fetch("/request.json").then(function (r) { return r.text(); })
    .then(function (text) { return ask("applyCloth", text); })
    .then(function () { refresh(); }, function (e) { show(String(e)); });
};
document.getElementById("restore").onclick = function () {
  ask("recoverAll").then(function () { refresh(); }, function (e) { show(String(e)); });
};
document.getElementById("refresh").onclick = refresh;
refresh();
</script>
</body></html>
)";

constexpr const char* kCornerPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Vestra</title></head><body></body></html>
)";

// httplib routes by regular expression; a page path is matched as it stands.
std::string ExactPattern(const std::string& path) {
  std::string pattern;
  for (const char c : path) {
    if (std::string_view(".[]{}()*+?^$|\\").find(c) != std::string_view::npos) {
      pattern += '\\';
    }
    pattern += c;
  }
  return pattern;
}

void RegisterPage(httplib::Server& server, const std::filesystem::path& root, const char* path,
                  const char* builtIn) {
  const std::string startTime = HttpDateOf(std::filesystem::file_time_type::clock::now());
  server.Get(ExactPattern(path), [root, builtIn, startTime](const httplib::Request& request,
                                                            httplib::Response& response) {
    if (const auto file = ResolveRootFile(root, request.path)) {
      SendFile(*file, request, response);
      return;
    }
    response.set_header("Last-Modified", startTime);
    response.set_content(builtIn, "text/html; charset=utf-8");
  });
}

}  // namespace

void RegisterPages(httplib::Server& server, const std::filesystem::path& root) {
  RegisterPage(server, root, kCostumePagePath, kCostumePage);
  RegisterPage(server, root, kCornerPagePath, kCornerPage);
}

}  // namespace vestra_server
