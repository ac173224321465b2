/*
 * Checks the demo world built by the program at VESTRA_DEMO_WORLD_PROGRAM. It holds a game install
 * with a launcher and package files of mixed sizes, and a server folder with zipped packs, their
 * PACKHASH index and fallback copies. It also holds a request.json naming the packs and, when
 * asked, an updater whose digest is announced in the service config. The fixture builds a fresh
 * 90-file world in a TempFolder before each test. Tests read the index with ReadPackIndex and
 * check the packs with md5sum, unzip or the server program.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <json/json.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "support/child_process.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::RunProgram;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// Folder of the game's package files under the world root; pack entries are matched against file
// names here.
constexpr const char* kCooked = "game/contents/Local/TENCENT/CHINESES/CookedPC/";

// One element of the pack index: the pack's file name, its md5 digest in hex, and the folder under
// server/ that holds it.
struct IndexEntry {
  std::string fileName;
  std::string md5;
  std::string folder;
};

// A regex instead of an XML parser, so only elements written in exactly this attribute order and
// ending in " />" are read; anything else is skipped and a file with none gives an empty list.
std::vector<IndexEntry> ReadPackIndex(const std::string& path) {
  const std::string text = ReadBytes(path);
  const std::regex element(
      R"re(<P FileNAME="([^"]*)" md5="([^"]*)" Folder="([^"]*)" IsUnzip="[^"]*" />)re");
  std::vector<IndexEntry> entries;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), element);
       it != std::sregex_iterator(); ++it) {
    entries.push_back({(*it)[1], (*it)[2], (*it)[3]});
  }
  return entries;
}

// Splits at each '\n'; text after the last newline is dropped, which suits unzip -Z1 output where
// every name ends with one.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

class DemoWorldTest : public ::testing::Test {
 protected:
  // A failed build stops the test and shows the program's output.
  void SetUp() override {
    const auto run = RunProgram({VESTRA_DEMO_WORLD_PROGRAM, "--files", "90", world_});
    ASSERT_EQ(run.exitCode, 0) << run.output;
  }

  TempFolder folder_;
  // Declared after folder_ so the folder exists when this is initialised; the trailing slash lets
  // paths be appended with +.
  std::string world_ = folder_ / "world/";
};

TEST_F(DemoWorldTest, UpdaterIsServedAndItsDigestAnnouncedOnlyWhenGiven) {
  const std::string config = ReadBytes(world_ + "server/version-service.ini");
  // The fixture built without --updater, so neither the digest line nor the updater exists yet.
  EXPECT_EQ(config.find("UpdateExeMD5"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(world_ + "server/tool/ToolUpdater.exe"));
  const auto run = RunProgram(
      {VESTRA_DEMO_WORLD_PROGRAM, "--files", "90", "--updater", VESTRA_UPDATER_PROGRAM, world_});
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(ReadBytes(world_ + "server/tool/ToolUpdater.exe"), ReadBytes(VESTRA_UPDATER_PROGRAM));
  // The config refers to the digest of the served file by path rather than holding the digest
  // itself.
  EXPECT_NE(ReadBytes(world_ + "server/version-service.ini")
                .find("UpdateExeMD5 = {md5:tool/ToolUpdater.exe}"),
            std::string::npos);
  // An updater path that does not exist makes the build fail.
  EXPECT_NE(
      RunProgram({VESTRA_DEMO_WORLD_PROGRAM, "--updater", world_ + "absent", world_}).exitCode, 0);
}

TEST_F(DemoWorldTest, GameInstallHasTheLauncherAndMixedPackageFiles) {
  EXPECT_TRUE(fs::is_regular_file(world_ + "game/tcls/launcher.exe"));
  std::set<std::uintmax_t> sizes;
  int files = 0;
  for (const auto& entry : fs::directory_iterator(world_ + kCooked)) {
    ++files;
    sizes.insert(entry.file_size());
  }
  EXPECT_EQ(files, 90);
  // More than 50 distinct sizes among 90 files and a largest file above 100 KiB show the sizes are
  // mixed, not uniform.
  EXPECT_GT(sizes.size(), 50u);
  EXPECT_GT(*sizes.rbegin(), 100u * 1024u);
  EXPECT_TRUE(fs::is_directory(world_ + "home"));
}

TEST_F(DemoWorldTest, PackIndexMatchesThePacksByMd5sum) {
  const auto index = ReadPackIndex(world_ + "server/PACKHASH");
  ASSERT_GE(index.size(), 3u);
  for (const auto& entry : index) {
    SCOPED_TRACE(entry.fileName);
    const std::string pack = world_ + "server/" + entry.folder + entry.fileName;
    const auto md5sum = RunProgram({"/usr/bin/md5sum", pack});
    ASSERT_EQ(md5sum.exitCode, 0);
    // md5sum prints the 32 hex digits first, so only those are compared with the index.
    EXPECT_EQ(md5sum.output.substr(0, 32), entry.md5);
    // The fallback copy under fallback-packs must be byte for byte the same pack.
    EXPECT_EQ(ReadBytes(world_ + "server/fallback-packs/" + entry.fileName), ReadBytes(pack));
  }
}

// Every zip entry is named after a file under kCooked. At least three per pack replace existing
// game files with different content, exactly one adds a new file, and no name appears in two
// packs.
TEST_F(DemoWorldTest, PacksReplaceGameFilesAndAddOneEach) {
  const auto index = ReadPackIndex(world_ + "server/PACKHASH");
  std::set<std::string> seen;
  for (const auto& entry : index) {
    SCOPED_TRACE(entry.fileName);
    const std::string pack = world_ + "server/" + entry.folder + entry.fileName;
    const auto names = RunProgram({"/usr/bin/unzip", "-Z1", pack});
    ASSERT_EQ(names.exitCode, 0);
    int replaced = 0;
    int added = 0;
    for (const std::string& name : Lines(names.output)) {
      // seen spans all packs, so a name repeated in any later pack is reported.
      EXPECT_TRUE(seen.insert(name).second) << name << " is in two packs";
      const std::string gameFile = world_ + kCooked + name;
      if (fs::exists(gameFile)) {
        ++replaced;
        // unzip -p writes the entry's content to standard output, which is compared with the game
        // file it replaces.
        const auto content = RunProgram({"/usr/bin/unzip", "-p", pack, name});
        EXPECT_NE(content.output, ReadBytes(gameFile)) << name;
      } else {
        ++added;
      }
    }
    EXPECT_GE(replaced, 3);
    EXPECT_EQ(added, 1);
    // -tq tests every entry's integrity quietly; exit code 0 means all passed.
    const auto test = RunProgram({"/usr/bin/unzip", "-tq", pack});
    EXPECT_EQ(test.exitCode, 0) << test.output;
  }
}

// request.json is an array of swaps; it must equal the server's copy, name exactly the indexed
// packs, and use two races and two genders.
TEST_F(DemoWorldTest, RequestNamesEveryPackForTwoRacesAndGenders) {
  Json::Value request;
  Json::Reader reader;
  ASSERT_TRUE(reader.parse(ReadBytes(world_ + "request.json"), request));
  ASSERT_TRUE(request.isArray());
  EXPECT_EQ(ReadBytes(world_ + "request.json"), ReadBytes(world_ + "server/request.json"));
  std::set<std::string> packs;
  std::set<std::string> races;
  std::set<std::string> genders;
  std::set<std::string> bodies;
  for (const auto& swap : request) {
    packs.insert(swap["ModuleFileName"].asString());
    races.insert(swap["Race"].asString());
    genders.insert(swap["Gender"].asString());
    bodies.insert(swap["Race"].asString() + swap["Gender"].asString());
    EXPECT_TRUE(swap["ClothesInfoId"].isInt());
    for (const char* member : {"FormClothesName", "ToClothesName"}) {
      EXPECT_TRUE(swap[member].isString() && !swap[member].asString().empty());
    }
  }
  std::set<std::string> indexed;
  for (const auto& entry : ReadPackIndex(world_ + "server/PACKHASH")) {
    indexed.insert(entry.fileName);
  }
  EXPECT_EQ(packs, indexed);
  EXPECT_EQ(races.size(), 2u);
  EXPECT_EQ(genders.size(), 2u);
  // Equal counts mean no two swaps share a race and gender pair.
  EXPECT_EQ(bodies.size(), request.size());
}

TEST_F(DemoWorldTest, ServerRootServesPacksAtTheAddressesTheEngineUses) {
  testing_support::ChildProcess server;
  ASSERT_TRUE(server.Start({VESTRA_SERVER_PROGRAM, "--root", world_ + "server", "--port", "0"},
                           folder_ / "server.log"));
  // Started with --port 0, the server prints the port it got as its first line.
  const auto port = server.ReadLine(10000);
  ASSERT_TRUE(port.has_value());
  httplib::Client client("127.0.0.1", std::stoi(*port));
  const auto index = client.Get("/PACKHASH");
  ASSERT_TRUE(index);
  EXPECT_EQ(index->body, ReadBytes(world_ + "server/PACKHASH"));
  for (const auto& entry : ReadPackIndex(world_ + "server/PACKHASH")) {
    SCOPED_TRACE(entry.fileName);
    const std::string pack = ReadBytes(world_ + "server/" + entry.folder + entry.fileName);
    // The download base followed by the pack's folder and name, and the fallback base followed
    // by the name alone.
    for (const std::string& path :
         {"/" + entry.folder + entry.fileName, "/fallback-packs/" + entry.fileName}) {
      const auto response = client.Get(path);
      ASSERT_TRUE(response);
      EXPECT_EQ(response->status, 200);
      EXPECT_EQ(response->body, pack);
    }
  }
}

TEST_F(DemoWorldTest, RunningAgainRebuildsButAForeignFolderIsRefused) {
  // A changed game file must be rebuilt by a second run over a world the program made.
  WriteBytes(world_ + kCooked + "00010001.upk", "changed by a test");
  const auto again = RunProgram({VESTRA_DEMO_WORLD_PROGRAM, "--files", "90", world_});
  ASSERT_EQ(again.exitCode, 0);
  EXPECT_NE(ReadBytes(world_ + kCooked + "00010001.upk"), "changed by a test");

  WriteBytes(folder_ / "foreign/keep.txt", "mine");
  // A folder holding other files is refused with 1 and left untouched; a 10-file world is refused
  // with 1 as well, and no arguments at all give 2.
  EXPECT_EQ(RunProgram({VESTRA_DEMO_WORLD_PROGRAM, folder_ / "foreign"}).exitCode, 1);
  EXPECT_EQ(ReadBytes(folder_ / "foreign/keep.txt"), "mine");
  EXPECT_EQ(RunProgram({VESTRA_DEMO_WORLD_PROGRAM, "--files", "10", folder_ / "small"}).exitCode,
            1);
  EXPECT_EQ(RunProgram({VESTRA_DEMO_WORLD_PROGRAM}).exitCode, 2);
}

}  // namespace
