#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Binary resources by type and number: those embedded at build time, and those a program adds at
// run time (the way a module's resources can be updated), which take precedence.
namespace framework {

// Empty when there is none.
std::span<const uint8_t> FindResourceBytes(std::string_view type, int id);
void AddResource(std::string_view type, int id, std::vector<uint8_t> bytes);
void RemoveResource(std::string_view type, int id);

}  // namespace framework
