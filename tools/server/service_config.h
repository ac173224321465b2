#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vestra_server {

// The version service's answers, kept in a plain file in the served folder and read at every
// request so that a test or the demo can change them while the server runs:
//
//   [VestraClothPack]                      one section per tool name (the request's ToolKey)
//   ServiceKey = zqpm!@#%^*90817*&3!tv$)(~*gr
//   code = 100                             optional; 100 when absent
//   ModuleListCfgFileURL = {base}PACKHASH  {base}: this server's own address, ending in "/"
//   ModuleListCfgFileMD5 = {md5:PACKHASH}  the MD5 of that served file, taken at request time
//   Fault = stall                          optional: no-bingo, wrong-nonce, wrong-key,
//                                          status-404, status-500, stall, oversize, error-page
//   StallSeconds = 120                     how long "stall" keeps the answer back
//   DelayMs = 500                          optional pause before an answer
//
// Lines starting with ";" or "#" are comments; blanks around names and values are dropped.
inline constexpr const char* kServiceConfigFile = "version-service.ini";

struct ToolSection {
  std::string serviceKey;
  std::string fault;
  int stallSeconds = 120;
  int delayMilliseconds = 0;
  // Every other entry in file order, values as written.
  std::vector<std::pair<std::string, std::string>> replyValues;
};

// The section of the tool in the config file's text; nothing when it has none.
std::optional<ToolSection> FindToolSection(const std::string& configText,
                                           const std::string& toolName);

// The value with "{base}" replaced by base and every "{md5:NAME}" by the MD5 of the served file
// NAME below root (the empty text when there is no such file).
std::string ExpandValue(const std::string& value, const std::string& base,
                        const std::filesystem::path& root);

}  // namespace vestra_server
