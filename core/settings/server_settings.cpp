#include "core/settings/server_settings.h"

#include "core/settings/server_record.h"
#include "core/settings/start_address.h"
#include "core/text/json_text.h"
#include "core/text/text_trim.h"

namespace kavrin {

namespace {

std::string stringMember(const Json& object, const char* name) {
    const auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

ServerSettings loadServerSettings(const ItemStore& store) {
    ServerSettings settings;
    const auto record = readServerRecord(store);
    if (!record) {
        return settings;
    }
    settings.host = stringMember(*record, "IP");
    settings.port = stringMember(*record, "port");
    settings.https = stringMember(*record, "currprotocol") == "https";
    return settings;
}

std::optional<std::string> validateServerSettings(const ServerSettings& settings) {
    if (trimControl(settings.host).empty()) {
        return std::string("IM服务器地址不能为空！");
    }
    if (trimControl(settings.port).empty()) {
        return std::string("IM服务器端口不能为空！");
    }
    return std::nullopt;
}

std::string serverSettingsRecordText(const ServerSettings& settings) {
    Json record = Json::object();
    record["IP"] = settings.host;
    record["port"] = settings.port;
    record["currprotocol"] = settings.https ? "https" : "http";
    return toJsonText(record);
}

std::optional<std::string> storeServerSettings(const ServerSettings& settings,
                                               const ItemStore& store) {
    return writeServerRecord(serverSettingsRecordText(settings), store);
}

std::string serverSettingsUrl(const ServerSettings& settings) {
    return dashboardUrl(settings.https ? "https" : "http", settings.host, settings.port);
}

}  // namespace kavrin
