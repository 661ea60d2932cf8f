#include "core/settings/config_mode.h"

#include "core/text/json_text.h"

namespace kavrin {

namespace {
std::string protocolOrHttp(const std::string& value) {
    return value.empty() ? "http" : value;
}
}  // namespace

std::string serverSettingsRecord(const ParamBag& params) {
    Json record = Json::object();
    record["IP"] = params.sGetProp("ip");
    record["port"] = params.sGetProp("port");
    record["currprotocol"] = protocolOrHttp(params.sGetProp("dp"));
    record["scurrprotocol"] = protocolOrHttp(params.sGetProp("sp"));
    return toJsonText(record);
}

std::optional<std::string> runConfigurationOnly(const ParamBag& params, const ItemStore& store) {
    return writeServerRecord(serverSettingsRecord(params), store);
}

}  // namespace kavrin
