/*
 * Integration tests of ServerCall and HttpPostForm against a local service peer that serves a
 * version-service.ini from a temporary www folder. The fixture writes the pack index and a config
 * with one section per behaviour, then checks that the peer started. Each test asks the service
 * through Ask, which posts "ToolKey=<tool>", and reads the reply fields with GetParam. The tests
 * pick a tool section to provoke each kind of refusal, and set PostFormLimits to bound stalls,
 * total time, connection time and body size. FullListener supplies a port whose connection queue
 * is already full, so a connect to it hangs instead of failing.
 */
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "net/get_param.h"
#include "net/http_post_form.h"
#include "net/server_call.h"
#include "platform/code_page.h"
#include "support/crypto/file_md5.h"
#include "support/loopback.h"
#include "support/net_peers.h"
#include "support/service_peer.h"
#include "support/temp_folder.h"
#include "support/utf8_to_ansi.h"

namespace {

using testing_support::ServicePeer;
using testing_support::TempFolder;
using testing_support::WriteBytes;

// Written as every section's ServiceKey and passed to every ServerCall, so the client and the
// service start from the same key.
constexpr const char* kKey = "zqpm!@#%^*90817*&3!tv$)(~*gr";

// One section per behaviour, all under the same key.
std::string ServiceConfig() {
  std::string config = "; the version service of the tests\n";
  // Each entry pairs a tool name with lines added only to that section. The tool name becomes both
  // the section header and the ToolKey the tests send.
  const struct {
    const char* tool;
    const char* extra;
  } sections[] = {
      {"Good", ""},
      {"Code101", "code = 101\n"},
      {"NoBingo", "Fault = no-bingo\n"},
      {"WrongKey", "Fault = wrong-key\n"},
      {"WrongNonce", "Fault = wrong-nonce\n"},
      {"NotFound", "Fault = status-404\n"},
      {"Broken", "Fault = status-500\n"},
      {"Oversize", "Fault = oversize\n"},
      {"ErrorPage", "Fault = error-page\n"},
      {"Stall", "Fault = stall\nStallSeconds = 20\n"},
      {"Slow", "DelayMs = 1500\n"},
  };
  // Every section gets the same value lines. The tests expect {base} back as the peer's base
  // address and {md5:PACKHASH} back as the MD5 of the PACKHASH file.
  for (const auto& section : sections) {
    // The extra lines come right after ServiceKey, so a section such as Stall carries both its
    // Fault and its StallSeconds.
    config += std::string("[") + section.tool + "]\nServiceKey = " + kKey + "\n" + section.extra +
              "ModuleListCfgFileURL = {base}PACKHASH\n"
              "ModuleListCfgFileMD5 = {md5:PACKHASH}\n"
              "ModuleFileDownBaseURL = {base}clothpacks/\n"
              "Note = a b&c\n";
  }
  return config;
}

// Members initialise in declaration order, so folder_ and then www_ exist before server_ is built
// to serve www_. Each test gets its own folder and its own peer.
class ServerCallTest : public ::testing::Test {
 protected:
  // Both files are written before any request is made, and the test goes on only if the peer
  // reports that it started.
  void SetUp() override {
    WriteBytes(www_ + "PACKHASH", "<AddOnList></AddOnList>\r\n");
    WriteBytes(www_ + "version-service.ini", ServiceConfig());
    ASSERT_TRUE(server_.started());
  }

  // Passes the same "ToolKey=<tool>" text as both request arguments, together with the fixture's
  // service address and key. With no limits given, a default PostFormLimits applies. Returns
  // ServerCall's verdict; reply keeps whatever text ServerCall left in it.
  bool Ask(const std::string& tool, std::string& reply, const PostFormLimits& limits = {}) {
    const std::string request = "ToolKey=" + tool;
    return ServerCall(request, request, server_.serviceUrl(), kKey, reply, limits);
  }

  TempFolder folder_;
  std::string www_ = folder_ / "www/";
  ServicePeer server_{www_};
};

TEST_F(ServerCallTest, GoodAnswerGivesTheDecodedValues) {
  std::string reply;
  ASSERT_TRUE(Ask("Good", reply));
  // The Good section sets no code, yet the reply carries 100.
  EXPECT_EQ(GetParam(reply, "code"), "100");
  EXPECT_EQ(GetParam(reply, "ModuleListCfgFileURL"), server_.base() + "PACKHASH");
  // Compared with the file's own MD5 rather than a fixed value, so the {md5:} placeholder is
  // checked against the bytes SetUp wrote.
  EXPECT_EQ(GetParam(reply, "ModuleListCfgFileMD5"), support::FileMd5(www_ + "PACKHASH"));
  EXPECT_EQ(GetParam(reply, "ModuleFileDownBaseURL"), server_.base() + "clothpacks/");
  // Decoded before the pairs are split, so an "&" in a value splits it early.
  EXPECT_EQ(GetParam(reply, "Note"), "a b");
}

// The first request shows that a section's own code line replaces 100. The second is made after
// PACKHASH is rewritten, and shows that the digest follows the file as it is at request time.
TEST_F(ServerCallTest, ServiceKeepsToItsOwnCodeAndMd5AtRequestTime) {
  std::string reply;
  ASSERT_TRUE(Ask("Code101", reply));
  EXPECT_EQ(GetParam(reply, "code"), "101");
  WriteBytes(www_ + "PACKHASH", "changed\n");
  ASSERT_TRUE(Ask("Good", reply));
  EXPECT_EQ(GetParam(reply, "ModuleListCfgFileMD5"), support::FileMd5(www_ + "PACKHASH"));
}

// UnknownTool has no section at all; the other seven each set a Fault. SCOPED_TRACE names the tool
// behind any failure.
TEST_F(ServerCallTest, EveryRefusedAnswerIsFalse) {
  const char* refused[] = {"NoBingo", "WrongKey", "WrongNonce", "NotFound",
                           "Broken",  "Oversize", "ErrorPage",  "UnknownTool"};
  for (const char* tool : refused) {
    SCOPED_TRACE(tool);
    std::string reply;
    EXPECT_FALSE(Ask(tool, reply));
  }
  // The same exchange under the same server and key is accepted when nothing is wrong.
  std::string reply;
  EXPECT_TRUE(Ask("Good", reply));
}

// A false result does not clear reply: for WrongNonce the deciphered text still holds code=100&.
// Callers must therefore check the return value before they trust the reply.
TEST_F(ServerCallTest, AReplayedReplyKeepsItsDecipheredTextButFails) {
  std::string reply;
  EXPECT_FALSE(Ask("WrongNonce", reply));
  EXPECT_NE(reply.find("code=100&"), std::string::npos) << reply;
}

// Refused under the default body cap but accepted under a 1024 * 1024 = 1048576 byte cap, so the
// size alone decides.
TEST_F(ServerCallTest, OversizeReplyIsRefusedOnlyForItsSize) {
  std::string reply;
  EXPECT_FALSE(Ask("Oversize", reply));
  PostFormLimits roomy;
  roomy.maxBodyBytes = 1024 * 1024;
  // Beyond the cap, the same answer would have been taken.
  EXPECT_TRUE(Ask("Oversize", reply, roomy));
  EXPECT_EQ(GetParam(reply, "code"), "100");
}

// The service stalls for 20 s, but with stallSeconds = 2 the call must end after at least 1 s and
// before 10 s. The lower bound shows it really waited rather than failing at once. The Slow
// section's 1500 ms delay stays under the 2 s limit.
TEST_F(ServerCallTest, StalledServiceEndsTheExchangeWithinTheStallLimit) {
  PostFormLimits limits;
  limits.stallSeconds = 2;
  std::string reply;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Ask("Stall", reply, limits));
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_LT(waited, std::chrono::seconds(10));
  EXPECT_GE(waited, std::chrono::seconds(1));
  // A slow answer inside the limit still arrives.
  EXPECT_TRUE(Ask("Slow", reply, limits));
}

// The stall limit (60 s) is longer than the stall itself (20 s), so only totalSeconds = 2 can end
// the call inside 10 seconds.
TEST_F(ServerCallTest, TotalLimitEndsAnExchangeThatNeverFinishes) {
  PostFormLimits limits;
  limits.stallSeconds = 60;
  limits.totalSeconds = 2;
  std::string reply;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Ask("Stall", reply, limits));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The address is saved before Stop, so the first call targets the exact port the peer had. The bad
// addresses are an empty text, a text that is not a URL, an https scheme, and port 70000, which is
// above 65535.
TEST_F(ServerCallTest, StoppedServerAndBadAddressesAreFalse) {
  std::string reply;
  const std::string url = server_.serviceUrl();
  server_.Stop();
  EXPECT_FALSE(ServerCall("ToolKey=Good", "ToolKey=Good", url, kKey, reply));
  for (const char* address : {"", "not a url", "https://127.0.0.1/Interfaces/AloneToolVer.aspx",
                              "http://127.0.0.1:70000/x"}) {
    SCOPED_TRACE(address);
    EXPECT_FALSE(ServerCall("ToolKey=Good", "ToolKey=Good", address, kKey, reply));
  }
}

// The first setenv routes the exchange through a SOCKS5 proxy peer that resolves names remotely
// (socks5h). The second points http_proxy at a free loopback port where nothing listens. The
// setting affects the whole process until unsetenv.
TEST_F(ServerCallTest, ProxyOfTheEnvironmentCarriesTheExchange) {
  net_testing::MicrosocksPeer proxy;
  ASSERT_TRUE(proxy.started());
  std::string reply;
  const std::string through = "socks5h://127.0.0.1:" + std::to_string(proxy.port());
  ASSERT_EQ(setenv("http_proxy", through.c_str(), 1), 0);
  EXPECT_TRUE(Ask("Good", reply));
  EXPECT_EQ(GetParam(reply, "code"), "100");
  // A proxy that is not there fails the exchange: the address above was really used.
  const std::string nowhere =
      "socks5h://127.0.0.1:" + std::to_string(testing_support::FreeLoopbackPort());
  ASSERT_EQ(setenv("http_proxy", nowhere.c_str(), 1), 0);
  EXPECT_FALSE(Ask("Good", reply));
  unsetenv("http_proxy");
}

// A listener whose queue of connections is full: the system drops further connection requests,
// so a connect to it hangs as one to an unreachable host does.
class FullListener {
 public:
  // Binds loopback port 0 so the system picks a free port, listens with a backlog of 0, and reads
  // the chosen port back with getsockname. Any failure returns early with port_ still 0, which the
  // test rejects. The listener never accepts, so the filler connects occupy its queue.
  FullListener() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 0) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    // O_NONBLOCK lets each connect return at once even after the queue is full, so the constructor
    // itself never hangs. The results of the connects are ignored.
    for (int& filler : fillers_) {
      filler = socket(AF_INET, SOCK_STREAM, 0);
      fcntl(filler, F_SETFL, O_NONBLOCK);
      connect(filler, reinterpret_cast<sockaddr*>(&address), length);
    }
  }
  // Fillers that were never opened still hold -1 when the constructor returned early.
  ~FullListener() {
    for (const int filler : fillers_) close(filler);
    close(listener_);
  }
  // Not copyable, so each descriptor is closed by exactly one destructor.
  FullListener(const FullListener&) = delete;
  FullListener& operator=(const FullListener&) = delete;
  int port() const { return port_; }

 private:
  int listener_ = -1;
  int fillers_[4] = {-1, -1, -1, -1};
  int port_ = 0;
};

// Calls HttpPostForm directly with only connectSeconds = 2 set. The wait is accepted only between
// 1.5 and 8 seconds.
TEST(HttpPostFormLimits, ConnectionThatIsNeverAcceptedEndsAtTheConnectLimit) {
  FullListener listener;
  ASSERT_GT(listener.port(), 0);
  PostFormLimits limits;
  limits.connectSeconds = 2;
  std::string response;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(HttpPostForm(
      "http://127.0.0.1:" + std::to_string(listener.port()) + "/Interfaces/AloneToolVer.aspx",
      "data=x", response, limits));
  const auto waited = std::chrono::steady_clock::now() - start;
  // It did wait for the connection (a refusal would end at once), and no longer than the limit.
  EXPECT_GE(waited, std::chrono::milliseconds(1500));
  EXPECT_LT(waited, std::chrono::seconds(8));
}

// Fetches the long ErrorPage body twice under the same code page. Once it goes raw through httplib
// and is converted in one piece with Utf8ToAnsi; once it goes through HttpPostForm. The two
// results must match, and the HttpPostForm response must contain no '?'. The code page is restored
// before any ASSERT, so a failed check cannot leave it changed.
TEST_F(ServerCallTest, PostBodyIsConvertedAsAWholeNotPerRead) {
  // A double-byte code page, so that every character of the page is converted for real.
  const uint32_t previous = platform::GetSystemCodePage();
  platform::SetSystemCodePage(936);
  httplib::Client client("127.0.0.1", server_.port());
  const auto raw = client.Post("/Interfaces/AloneToolVer.aspx", "data=x&ToolKey=ErrorPage",
                               "application/x-www-form-urlencoded");
  std::string response;
  const bool posted = HttpPostForm(server_.serviceUrl(), "data=x&ToolKey=ErrorPage", response);
  // If the raw post failed, expected stays empty and the ASSERT after the restore stops the test.
  const std::string expected = raw ? support::Utf8ToAnsi(raw->body) : "";
  platform::SetSystemCodePage(previous);
  ASSERT_TRUE(raw);
  // Requires a body of more than 3000 bytes, so the comparison covers a long reply.
  ASSERT_GT(raw->body.size(), 3000u);
  EXPECT_TRUE(posted);
  EXPECT_EQ(response, expected);
  EXPECT_EQ(response.find('?'), std::string::npos);
}

}  // namespace
