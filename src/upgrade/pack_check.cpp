#include "upgrade/pack_check.h"

#include "net/get_param.h"
#include "net/server_call.h"
#include "settings/process_values.h"
#include "upgrade/service_address.h"
#include "upgrade/service_names.h"

namespace upgrade {

int CheckPackVersion(CheckReport* report) {
  const std::string request = "ToolKey=" + std::string(kPackToolName);
  std::string reply;
  const bool answered =
      ServerCall(request, request, BuiltInServiceUrl(), std::string(kPackServiceKey), reply) &&
      GetParam(reply, "code") == "100";
  if (!answered) {
    reply.clear();
  }
  // The shared keys keep their old meaning for older readers; the fallback reads the pack
  // check's own keys, which the tool check never writes.
  const CheckReport values = {
      SettleValue("ModuleListCfgFileMD5", GetParam(reply, "ModuleListCfgFileMD5"),
                  {kListMd5Key, kPackIndexMd5Key}, kPackIndexMd5Key),
      SettleValue("ModuleListCfgFileURL", GetParam(reply, "ModuleListCfgFileURL"),
                  {kListUrlKey, kPackIndexUrlKey}, kPackIndexUrlKey),
      SettleValue("ModuleFileDownBaseURL", GetParam(reply, "ModuleFileDownBaseURL"),
                  {kUpdaterUrlKey, kPackBaseKey}, kPackBaseKey),
  };
  settings::m_strModuleListCfgFileMD5 = values[0].value;
  settings::m_strModuleListCfgFileURL = values[1].value;
  settings::m_strModuleFileDownBaseURL = values[2].value;
  if (report != nullptr) {
    *report = values;
  }
  return answered ? 1 : 0;
}

}  // namespace upgrade
