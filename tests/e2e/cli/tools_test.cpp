/*
 * Checks vestra-cli's standalone tools: md5, encrypt and decrypt, unzip, fetch, help and version.
 * Each runs through CliBare, so no world options reach it. The fixture still supplies the server
 * and the demo packs for unzip and fetch. Each case is judged by its exit code and the exact text
 * on standard output or standard error.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli_world.h"

namespace {

using cli_testing::CliRun;
using cli_testing::CliWorldTest;
using testing_support::ReadBytes;
using testing_support::WriteBytes;

// The built-in DLUrl.ini default is this address enciphered under the fallback key.
constexpr const char* kFallbackKey = "k7vqe05m";
constexpr const char* kDefaultFallback = "http://127.0.0.1:8510/fallback-packs/";
// The fixed text that encrypt must print for kDefaultFallback under kFallbackKey; equal input
// always gives equal output.
constexpr const char* kDefaultFallbackHex =
    "74B58040B682DBFDC689FCB5058351C75782D41EDCAD5D84626D8B6CF821E2431782EB494D71CC95";

using CliToolsTest = CliWorldTest;

// The digest is 32 lowercase hex digits followed by a line feed. A missing file prints only a line
// feed and exits with 1.
TEST_F(CliToolsTest, Md5PrintsTheDigestOrAnEmptyLine) {
  WriteBytes(scratch("abc.txt"), "abc");
  const CliRun digest = CliBare({"md5", scratch("abc.txt")});
  EXPECT_EQ(digest.exitCode, 0);
  // The well-known MD5 digest of the three bytes "abc".
  EXPECT_EQ(digest.out, "900150983cd24fb0d6963f7d28e17f72\n");

  const CliRun missing = CliBare({"md5", scratch("absent.txt")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, "\n");
}

TEST_F(CliToolsTest, EncryptAndDecryptAreInverse) {
  const CliRun enciphered = CliBare({"encrypt", kFallbackKey, kDefaultFallback});
  EXPECT_EQ(enciphered.exitCode, 0);
  EXPECT_EQ(enciphered.out, std::string(kDefaultFallbackHex) + "\n");

  const CliRun deciphered = CliBare({"decrypt", kFallbackKey, kDefaultFallbackHex});
  EXPECT_EQ(deciphered.exitCode, 0);
  EXPECT_EQ(deciphered.out, std::string(kDefaultFallback) + "\n");

  // Multi-byte UTF-8 plus 300 further bytes, far longer than the key, round-trip under a different
  // key.
  const std::string text = "换装 " + std::string(300, 'x');
  const CliRun longText = CliBare({"encrypt", "another key", text});
  // The trailing line feed from encrypt is cut off before the text is passed to decrypt.
  const CliRun back =
      CliBare({"decrypt", "another key", longText.out.substr(0, longText.out.size() - 1)});
  EXPECT_EQ(back.out, text + "\n");
}

TEST_F(CliToolsTest, CipherArgumentsAreChecked) {
  const struct {
    std::vector<std::string> arguments;
    std::string expectedMessage;
  } cases[] = {
      {{"encrypt", "", "text"}, "the key must not be empty"},
      {{"decrypt", "", "00"}, "the key must not be empty"},
      {{"decrypt", kFallbackKey, "ABC"}, "is not hexadecimal text"},
      {{"decrypt", kFallbackKey, "zz00"}, "is not hexadecimal text"},
  };
  // Cipher argument errors exit with 2 and print nothing on standard output; "ABC" has an odd
  // length and "zz00" holds non-hex characters.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expectedMessage);
    const CliRun run = CliBare(c.arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.expectedMessage), std::string::npos) << run.err;
  }
}

TEST_F(CliToolsTest, UnzipExtractsAPackIntoANewFolder) {
  // Neither "unpacked" nor "inner" exists yet, so unzip must create both levels.
  const std::string target = scratch("unpacked/inner/");
  const CliRun run =
      CliBare({"unzip", scratch("world/server/clothpacks/renzu_nan_0101.zip"), target});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(ReadBytes(target + "vestra_demo_101.upk").find("ADDED vestra_demo_101.upk"),
            std::string::npos);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(target)) {
    files += entry.is_regular_file() ? 1 : 0;
  }
  // Pack 101 replaces 5 game files and adds 1, so it holds 6 files.
  EXPECT_EQ(files, 6);

  WriteBytes(scratch("not_a.zip"), "not an archive");
  // A missing archive and a file that is not an archive both exit with 1 and print "cannot unzip".
  for (const std::string& archive : {scratch("absent.zip"), scratch("not_a.zip")}) {
    SCOPED_TRACE(archive);
    const CliRun failed = CliBare({"unzip", archive, scratch("other/")});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("cannot unzip"), std::string::npos) << failed.err;
  }
}

TEST_F(CliToolsTest, FetchPrintsTheDownloadResult) {
  const std::string target = scratch("fetched/PACKHASH");
  std::filesystem::create_directories(scratch("fetched"));
  const struct {
    std::string name;
    std::vector<std::string> arguments;
    std::string printed;
    int exitCode;
  } cases[] = {
      {"first download", {"fetch", base() + "PACKHASH", target}, "0\n", 0},
      {"unchanged file", {"fetch", base() + "PACKHASH", target}, "1\n", 0},
      {"forced", {"fetch", base() + "PACKHASH", target, "--force"}, "0\n", 0},
      {"missing on the server", {"fetch", base() + "absent.zip", scratch("a.zip")}, "6\n", 1},
      {"not an address", {"fetch", "not a url", scratch("b.zip")}, "4\n", 1},
      {"nobody listening", {"fetch", "http://127.0.0.1:1/x", scratch("d.zip")}, "7\n", 1},
      {"empty address", {"fetch", "", scratch("c.zip")}, "3\n", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CliRun run = CliBare(c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.out, c.printed) << run.err;
  }
  // After the forced fetch, the target holds the server's bytes.
  EXPECT_EQ(ReadBytes(target), ReadBytes(scratch("world/server/PACKHASH")));
}

TEST_F(CliToolsTest, HelpAndVersion) {
  const CliRun help = CliBare({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  for (const char* word :
       {"status", "apply FILE|-", "restore", "md5 FILE", "encrypt KEY TEXT", "decrypt KEY HEX",
        "unzip ARCHIVE DIR", "fetch URL FILE [--force]", "--home DIR", "--game PATH",
        "--download-base URL", "--fallback-base URL", "--quiet"}) {
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  }
  const CliRun version = CliBare({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  // rfind with position 0 checks only for the "vestra-cli " prefix.
  EXPECT_EQ(version.out.rfind("vestra-cli ", 0), 0u) << version.out;
}

}  // namespace
