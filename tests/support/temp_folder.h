#pragma once

#include <string>
#include <string_view>

namespace testing_support {

// A fresh folder under the build tree's test area (VESTRA_TEST_TMP), removed with everything in
// it when the object goes. path() ends in the platform separator.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // path() followed by name.
  std::string operator/(std::string_view name) const;

 private:
  std::string path_;
};

// Writes bytes to a file (native path), creating missing folders; fails the test on error.
void WriteBytes(const std::string& path, std::string_view bytes);
// The whole content of a file (native path); empty when it cannot be read.
std::string ReadBytes(const std::string& path);

}  // namespace testing_support
