#pragma once

#include <filesystem>

#include <httplib.h>

namespace vestra_server {

inline constexpr const char* kVersionServicePath = "/Interfaces/AloneToolVer.aspx";

// The version service: a form POST of "data=<enciphered request>&ToolKey=<tool>" answered with
// "bingo" and the enciphered values of the tool's section of the config file in root (see
// service_config.h). A request it cannot read gets a plain answer without "bingo".
void RegisterVersionService(httplib::Server& server, const std::filesystem::path& root);

}  // namespace vestra_server
