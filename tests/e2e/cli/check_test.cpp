/*
 * Runs the command-line check against the loopback test service and reads the values it prints
 * under the "pack check" and "tool check" headings. When the service cannot be reached, a value
 * supplied by "ToolUpgrade.dat" carries a "(ToolUpgrade.dat)" mark. The exit codes expected are 0
 * for a served check, 1 for an unreachable service and 2 for refused arguments.
 */
#include <sstream>
#include <string>

#include "cli_world.h"
#include "support/loopback.h"

namespace {

using cli_testing::CliWorldTest;

// The value printed for name under the given check's heading, with its origin mark.
std::string PrintedValue(const std::string& output, const std::string& check,
                         const std::string& name) {
  std::istringstream lines(output.substr(output.find(check + ":")));
  std::string line;
  std::getline(lines, line);
  // Only lines indented by two spaces belong to the heading, and the first other line ends the
  // search.
  while (std::getline(lines, line) && line.starts_with("  ")) {
    std::istringstream fields(line);
    std::string field;
    fields >> field;
    if (field == name) {
      std::string rest;
      std::getline(fields, rest);
      // The rest keeps the origin mark, for example the address followed by "  (ToolUpgrade.dat)".
      return rest.substr(rest.find_first_not_of(' '));
    }
  }
  return "<not printed>";
}

class CheckCommandTest : public CliWorldTest {
 protected:
  std::string ServiceUrl() const { return base() + "Interfaces/AloneToolVer.aspx"; }
};

TEST_F(CheckCommandTest, BothChecksPrintTheServedValues) {
  const auto run = Cli({"--service-url", ServiceUrl(), "check"});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_EQ(PrintedValue(run.out, "pack check", "ModuleListCfgFileURL"), base() + "PACKHASH");
  EXPECT_EQ(PrintedValue(run.out, "pack check", "ModuleFileDownBaseURL"), base());
  // The digest is checked only by length, since 32 hex digits make an MD5.
  EXPECT_EQ(PrintedValue(run.out, "pack check", "ModuleListCfgFileMD5").size(), 32u);
  EXPECT_EQ(PrintedValue(run.out, "tool check", "ModuleListCfgFileURL"),
            base() + "tool/ToolUp.key");
  EXPECT_EQ(PrintedValue(run.out, "tool check", "ModuleFileDownBaseURL"), base() + "tool/");
  EXPECT_EQ(PrintedValue(run.out, "tool check", "UpgradeMode"), "1");
  // A served check takes no value from the state file.
  EXPECT_EQ(run.out.find("(ToolUpgrade.dat)"), std::string::npos) << run.out;
}

TEST_F(CheckCommandTest, EnvironmentNamesTheServiceAndTheStateFileStandsInWhenItIsGone) {
  // This first run fills the state file, so that the run against the closed port below has values
  // to fall back to.
  ASSERT_EQ(Cli({"check"}, "", {{"VESTRA_SERVICE_URL", ServiceUrl()}}).exitCode, 0);

  // A free loopback port has nothing listening on it, so the service call fails.
  const std::string closed =
      "http://127.0.0.1:" + std::to_string(testing_support::FreeLoopbackPort()) +
      "/Interfaces/AloneToolVer.aspx";
  const auto run = Cli({"--service-url", closed, "check"});
  EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
  EXPECT_EQ(PrintedValue(run.out, "pack check", "ModuleListCfgFileURL"),
            base() + "PACKHASH  (ToolUpgrade.dat)");
  EXPECT_EQ(PrintedValue(run.out, "tool check", "ModuleListCfgFileURL"),
            base() + "tool/ToolUp.key  (ToolUpgrade.dat)");
  // UpgradeMode has no state-file fallback, so the failed check prints 0.
  EXPECT_EQ(PrintedValue(run.out, "tool check", "UpgradeMode"), "0");
}

TEST_F(CheckCommandTest, BadArgumentsAreRefused) {
  // An empty service address and a stray argument are both refused with exit code 2.
  EXPECT_EQ(CliBare({"--service-url", "", "check"}).exitCode, 2);
  EXPECT_EQ(CliBare({"check", "extra"}).exitCode, 2);
}

}  // namespace
