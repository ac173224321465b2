/*
 * Runs the server program on a temporary root holding one 70000-byte pack. Over HTTP it checks
 * whole-file and HEAD responses with length and Last-Modified, and byte ranges including suffix
 * and unsatisfiable ones. It also checks refusal of missing files, folders and paths leaving the
 * root, built-in pages that a file in the root overrides, and one log line per request. The
 * fixture starts the server with --port 0 and reads the port it prints. A separate test checks
 * that bad arguments exit with 2.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/child_process.h"
#include "support/temp_folder.h"

namespace {

using testing_support::ChildProcess;
using testing_support::ReadBytes;
using testing_support::RunProgram;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// Repeatable pseudo-random bytes from a linear congruential generator seeded with 12345; each byte
// is the state's top 8 bits, since the low bits of such a generator repeat quickly.
std::string SampleBytes(std::size_t size) {
  std::string bytes(size, '\0');
  uint32_t state = 12345;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fileBytes_ = SampleBytes(70000);
    WriteBytes(www_ + "clothpacks/pack.zip", fileBytes_);
    // 2024-01-02 03:04:05 UTC
    const auto modified = std::chrono::file_clock::from_sys(
        std::chrono::sys_days{std::chrono::year{2024} / 1 / 2} + std::chrono::hours{3} +
        std::chrono::minutes{4} + std::chrono::seconds{5});
    // A fixed write time lets the test compare the exact Last-Modified header.
    std::filesystem::last_write_time(www_ + "clothpacks/pack.zip", modified);
    // The server's output goes to logPath_, which the logging test reads back.
    ASSERT_TRUE(server_.Start({VESTRA_SERVER_PROGRAM, "--root", www_, "--port", "0"}, logPath_));
    const auto portLine = server_.ReadLine(10000);
    ASSERT_TRUE(portLine.has_value()) << "the server printed no port";
    port_ = std::stoi(*portLine);
    ASSERT_GT(port_, 0);
  }

  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", port_);
    // A 10 second read timeout, so a stalled server fails the request instead of hanging the test.
    client.set_read_timeout(10, 0);
    return client;
  }

  TempFolder folder_;
  std::string www_ = folder_ / "www/";
  std::string logPath_ = folder_ / "server.log";
  std::string fileBytes_;
  ChildProcess server_;
  int port_ = 0;
};

TEST_F(ServerTest, WholeFileComesWithLengthAndLastModified) {
  auto client = Client();
  const auto response = client.Get("/clothpacks/pack.zip");
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 200);
  EXPECT_EQ(response->body, fileBytes_);
  EXPECT_EQ(response->get_header_value("Content-Length"), "70000");
  EXPECT_EQ(response->get_header_value("Last-Modified"), "Tue, 02 Jan 2024 03:04:05 GMT");

  const auto head = client.Head("/clothpacks/pack.zip");
  ASSERT_TRUE(head);
  EXPECT_EQ(head->status, 200);
  EXPECT_EQ(head->get_header_value("Content-Length"), "70000");
  EXPECT_TRUE(head->body.empty());
}

TEST_F(ServerTest, RangeRequestsGetTheAskedBytes) {
  const struct {
    const char* range;
    int status;
    std::size_t offset;
    std::size_t length;
    const char* contentRange;
  } cases[] = {
      {"bytes=10-19", 206, 10, 10, "bytes 10-19/70000"},
      {"bytes=69990-", 206, 69990, 10, "bytes 69990-69999/70000"},
      {"bytes=-5", 206, 69995, 5, "bytes 69995-69999/70000"},
      {"bytes=0-", 206, 0, 70000, "bytes 0-69999/70000"},
      {"bytes=70000-", 416, 0, 0, "bytes */70000"},
  };
  auto client = Client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.range);
    const auto response = client.Get("/clothpacks/pack.zip", {{"Range", c.range}});
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->get_header_value("Content-Range"), c.contentRange);
    EXPECT_EQ(response->get_header_value("Content-Length"), std::to_string(c.length));
    EXPECT_EQ(response->body, fileBytes_.substr(c.offset, c.length));
    EXPECT_FALSE(response->get_header_value("Last-Modified").empty());
  }
}

TEST_F(ServerTest, MissingFilesFoldersAndEscapesAreNotServed) {
  // outside.txt sits one level above the root; each path names a missing file, a folder, or tries
  // to reach it, plain or percent-encoded, and none may answer 200 or leak its text.
  WriteBytes(folder_ / "outside.txt", "secret");
  auto client = Client();
  for (const char* path : {"/clothpacks/missing.zip", "/clothpacks", "/../outside.txt",
                           "/clothpacks/../../outside.txt", "/%2e%2e/outside.txt"}) {
    SCOPED_TRACE(path);
    const auto response = client.Get(path);
    ASSERT_TRUE(response);
    EXPECT_NE(response->status, 200);
    EXPECT_EQ(response->body.find("secret"), std::string::npos);
  }
}

// Built-in pages are served while the root has no such file, and a file written into the root
// takes their place.
TEST_F(ServerTest, PagesAreBuiltInUnlessTheRootHasThem) {
  auto client = Client();
  const auto costume = client.Get("/Clothes/ClothesChange.aspx");
  ASSERT_TRUE(costume);
  EXPECT_EQ(costume->status, 200);
  EXPECT_NE(costume->get_header_value("Content-Type").find("text/html"), std::string::npos);
  EXPECT_NE(costume->body.find("src=\"clothes.js\""), std::string::npos);
  EXPECT_FALSE(costume->get_header_value("Last-Modified").empty());
  const auto script = client.Get("/Clothes/clothes.js");
  ASSERT_TRUE(script);
  EXPECT_EQ(script->status, 200);
  EXPECT_NE(script->body.find("applyCloth"), std::string::npos);
  const auto corner = client.Get("/oempage/gg/topright/Vestra.shtml");
  ASSERT_TRUE(corner);
  EXPECT_EQ(corner->status, 200);

  // Written after the server started, so the root is consulted at each request, not only at
  // startup.
  WriteBytes(www_ + "Clothes/ClothesChange.aspx", "<html>our own page</html>");
  const auto replaced = client.Get("/Clothes/ClothesChange.aspx");
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->body, "<html>our own page</html>");
}

TEST_F(ServerTest, EveryRequestIsLoggedOnOneLine) {
  auto client = Client();
  ASSERT_TRUE(client.Get("/clothpacks/pack.zip", {{"Range", "bytes=0-9"}}));
  ASSERT_TRUE(client.Get("/nothing"));
  // The server logs just after it answered, from whichever worker served the request, so the
  // lines may trail the responses a little and come in either order.
  std::string log;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const auto bothLogged = [&log] {
    return log.find("/nothing") != std::string::npos &&
           log.find("/clothpacks/pack.zip") != std::string::npos;
  };
  // Polls the log file every 20 ms for up to 10 seconds until both paths appear.
  while (!bothLogged() && std::chrono::steady_clock::now() < deadline) {
    log = ReadBytes(logPath_);
    if (bothLogged()) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // A line holds the quoted request, the status, the bytes sent and the Range header, e.g. 206 and
  // 10 bytes for bytes=0-9.
  EXPECT_NE(log.find("\"GET /clothpacks/pack.zip\" 206 10 bytes=0-9\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\"GET /nothing\" 404"), std::string::npos) << log;
}

TEST(ServerArguments, BadArgumentsExitWithUsageError) {
  TempFolder folder;
  const std::vector<std::vector<std::string>> cases = {
      {VESTRA_SERVER_PROGRAM, "--port", "http"},
      {VESTRA_SERVER_PROGRAM, "--port", "70000"},
      {VESTRA_SERVER_PROGRAM, "--root", folder / "missing"},
      {VESTRA_SERVER_PROGRAM, "--bogus"},
      {VESTRA_SERVER_PROGRAM, "--root"},
  };
  for (const auto& arguments : cases) {
    // Each case ends with the faulty argument, which names it in the trace: a port that is not a
    // number, a port above 65535, a missing root folder, an unknown option and an option with no
    // value.
    SCOPED_TRACE(arguments.back());
    EXPECT_EQ(RunProgram(arguments).exitCode, 2);
  }
}

}  // namespace
