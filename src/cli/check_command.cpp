/*
 * Runs the two version checks one after the other, first the costume-pack check and then the
 * program's own check through a CToolUpgrade controller, and prints each report line by line. A
 * value read from ToolUpgrade.dat is marked as such. The exit code depends only on whether both
 * services answered, not on the values they returned.
 */
#include "cli/check_command.h"

#include <cstdio>
#include <memory>
#include <string>

#include "cli/exit_codes.h"
#include "upgrade/pack_check.h"
#include "upgrade/service_address.h"
#include "upgrade/service_names.h"
#include "upgrade/tool_upgrade.h"

namespace cli {
namespace {

void PrintCheck(const char* title, int answered, const upgrade::CheckReport& report) {
  // answered is the nonzero or zero result of a check; zero means the values shown came from the
  // state file where it had any.
  std::printf("%s: %s\n", title,
              answered != 0
                  ? "answered (code 100)"
                  : "not answered; stored values from ToolUpgrade.dat where there are any");
  for (const upgrade::CheckedValue& item : report) {
    std::printf("  %-22s %s%s\n", item.name.c_str(), item.value.c_str(),
                item.fromStateFile ? "  (ToolUpgrade.dat)" : "");
  }
}

}  // namespace

int RunCheck() {
  std::printf("version service: %s\n", upgrade::BuiltInServiceUrl().c_str());
  upgrade::CheckReport packReport;
  // Fills packReport, and returns nonzero when the service answered.
  const int packAnswered = upgrade::CheckPackVersion(&packReport);
  PrintCheck("pack check", packAnswered, packReport);

  // The block is large; it lives on the heap as it does in the main window.
  const auto controller = std::make_unique<upgrade::CToolUpgrade>();
  // Init is called before CheckVersion, so the controller has its program name and key when it
  // asks.
  controller->Init(0, std::string(upgrade::kProgramName), std::string(upgrade::kProgramServiceKey),
                   "vestra", "");
  const int toolAnswered = controller->CheckVersion();
  PrintCheck("tool check", toolAnswered, controller->LastCheckReport());
  std::printf("  %-22s %d\n", "UpgradeMode", controller->m_block.m_upgradeMode);
  std::fflush(stdout);
  // Success needs both answers; if either is missing the command fails, even though every value
  // has been printed.
  return packAnswered != 0 && toolAnswered != 0 ? kExitSuccess : kExitFailed;
}

}  // namespace cli
