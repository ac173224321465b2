#include "version_service.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "net/get_param.h"
#include "net/service_codec.h"
#include "service_config.h"
#include "support/crypto/hex_text.h"

namespace vestra_server {
namespace {

// Makes a reply of this many bytes of padding, well beyond what a client accepts.
constexpr std::size_t kOversizePadding = 160 * 1024;

// What a failing site puts in place of an answer: a page in UTF-8, longer than one read, with
// characters of three bytes each.
std::string ErrorPage() {
  std::string page = "<html><head><meta charset=\"utf-8\"></head><body>";
  for (int i = 0; i < 200; ++i) {
    page += "服务器维护中，请稍后再试。";
  }
  return page + "</body></html>\n";
}

std::string ReadConfig(const std::filesystem::path& root) {
  std::ifstream file(root / kServiceConfigFile, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Form encoding of a value: what would end or split a pair is written as "%XX", a blank as "+".
std::string FormEncode(const std::string& value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == ' ') {
      encoded += '+';
    } else if (c == '&' || c == '=' || c == '%' || c == '+' || byte < 0x20 || byte >= 0x80) {
      encoded += '%';
      encoded += kDigits[byte >> 4];
      encoded += kDigits[byte & 0xF];
    } else {
      encoded += c;
    }
  }
  return encoded;
}

std::string PlainReply(const ToolSection& section, const std::string& base,
                       const std::filesystem::path& root) {
  std::string code = "100";
  std::string pairs;
  for (const auto& [name, value] : section.replyValues) {
    const std::string expanded = ExpandValue(value, base, root);
    if (name == "code") {
      code = expanded;
      continue;
    }
    pairs += "&" + name + "=" + FormEncode(expanded);
  }
  if (section.fault == "oversize") {
    pairs += "&Padding=" + std::string(kOversizePadding, 'x');
  }
  return "code=" + FormEncode(code) + pairs;
}

std::string Answer(const ToolSection& section, const std::string& plain, const std::string& nonce) {
  if (section.fault == "wrong-key") {
    return EncodeServiceReply(plain, section.serviceKey + "?", nonce);
  }
  if (section.fault == "wrong-nonce") {
    // A reply to another exchange, replayed: the right key, another nonce at its head.
    std::string stale = nonce;
    stale.front() = stale.front() == '0' ? '1' : '0';
    return std::string(kServiceReplyMark) +
           support::EncryptText(stale + plain, section.serviceKey + nonce);
  }
  std::string reply = EncodeServiceReply(plain, section.serviceKey, nonce);
  if (section.fault == "no-bingo") {
    reply.erase(0, kServiceReplyMark.size());
  }
  return reply;
}

}  // namespace

void RegisterVersionService(httplib::Server& server, const std::filesystem::path& root) {
  // httplib routes by regular expression: the dot is escaped.
  server.Post(R"(/Interfaces/AloneToolVer\.aspx)", [root](const httplib::Request& request,
                                                          httplib::Response& response) {
    const std::string& body = request.body;
    const std::size_t fieldEnd = body.find('&');
    const std::string toolName = GetParam(body, "ToolKey");
    const std::optional<ToolSection> section = FindToolSection(ReadConfig(root), toolName);
    if (section && section->fault == "error-page") {
      response.set_content(ErrorPage(), "text/html; charset=utf-8");
      return;
    }
    std::string nonce;
    std::string asked;
    if (!section || !body.starts_with("data=") ||
        !DecodeServiceRequest(std::string_view(body).substr(5, fieldEnd - 5), section->serviceKey,
                              nonce, asked) ||
        asked != "ToolKey=" + toolName) {
      response.set_content("unknown tool or unreadable request\n", "text/plain");
      return;
    }
    if (section->delayMilliseconds > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(section->delayMilliseconds));
    }
    if (section->fault == "stall") {
      std::this_thread::sleep_for(std::chrono::seconds(section->stallSeconds));
    }
    const std::string base = "http://" + request.get_header_value("Host") + "/";
    response.set_content(Answer(*section, PlainReply(*section, base, root), nonce), "text/html");
    // The body still carries a valid answer, so a client that reads it anyway would accept it.
    if (section->fault == "status-404") {
      response.status = 404;
    } else if (section->fault == "status-500") {
      response.status = 500;
    }
  });
}

}  // namespace vestra_server
