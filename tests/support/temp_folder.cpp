/*
 * Makes scratch folders for tests and reads and writes whole files in them. A folder sits under
 * TestArea(), which is VESTRA_TEST_TMP or else "vestra-test" in the system temp directory. Its
 * name joins the current test's suite and name (or "fixture" outside a test), a random_device
 * number and a process-wide counter. The destructor first grants the owner full rights on every
 * entry and then removes the tree, ignoring every error. WriteBytes creates missing parent
 * folders, while ReadBytes returns an empty string for a file it cannot open.
 */
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>

namespace testing_support {
namespace {

std::filesystem::path TestArea() {
  const char* configured = std::getenv("VESTRA_TEST_TMP");
  // A set but empty variable counts as unset, so the system temp directory is used.
  if (configured != nullptr && *configured != '\0') {
    return configured;
  }
  return std::filesystem::temp_directory_path() / "vestra-test";
}

}  // namespace

TempFolder::TempFolder() {
  static std::atomic<unsigned> counter{0};
  std::random_device entropy;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string label = info != nullptr ? std::string(info->test_suite_name()) + "." + info->name()
                                      : std::string("fixture");
  // Names of parameterized tests contain '/', which would otherwise add a folder level to the
  // path.
  for (char& c : label) {
    if (c == '/') {
      c = '_';
    }
  }
  // The random number keeps runs apart, and the counter keeps apart two folders made by the same
  // test in one process.
  std::filesystem::path folder =
      TestArea() / (label + "-" + std::to_string(entropy()) + "-" + std::to_string(counter++));
  std::filesystem::create_directories(folder);
  path_ = folder.string() + "/";
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Read-only entries left by a test must not keep the folder alive.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
  }
  // The error_code overloads do not throw, so a failed removal cannot escape the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::operator/(std::string_view name) const { return path_ + std::string(name); }

void WriteBytes(const std::string& path, std::string_view bytes) {
  std::filesystem::path target(path);
  if (target.has_parent_path()) {
    std::filesystem::create_directories(target.parent_path());
  }
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  // A fatal assertion returns only from WriteBytes, so the calling test carries on after the
  // failure is recorded.
  ASSERT_TRUE(out.good()) << "cannot write " << path;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) {
    return {};
  }
  // Opened at the end (ate), so tellg gives the file size for the buffer.
  std::string bytes(static_cast<std::size_t>(in.tellg()), '\0');
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Trims the buffer to what was actually read when that is less than the size.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace testing_support
