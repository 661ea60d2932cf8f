/*
 * Maps the dialog's three fields to the stored record and back. Storing does not validate, so
 * validateServerSettings has to be called first.
 */
#include "core/settings/server_settings.h"

#include "core/settings/server_record.h"
#include "core/settings/start_address.h"
#include "core/text/text_trim.h"

namespace kavrin {

ServerSettings loadServerSettings(const ItemStore& store) {
    const auto record = readServerRecord(store);
    if (!record) {
        return {};
    }
    return {record->host, record->port, record->protocol == "https"};
}

Status validateServerSettings(const ServerSettings& settings) {
    // The trimmed copy serves the test only: " srv " passes and is later stored with its blanks.
    if (trimControl(settings.host).empty()) {
        return Failure{"IM服务器地址不能为空！"};
    }
    if (trimControl(settings.port).empty()) {
        return Failure{"IM服务器端口不能为空！"};
    }
    return {};
}

Status storeServerSettings(const ServerSettings& settings, const ItemStore& store) {
    // The last member leaves the page protocol unset; as the item is replaced whole, an earlier
    // "scurrprotocol" disappears on saving.
    return writeServerRecord({settings.host, settings.port, settings.https ? "https" : "http", {}},
                             store);
}

std::string serverSettingsUrl(const ServerSettings& settings) {
    return dashboardUrl(settings.https ? "https" : "http", settings.host, settings.port);
}

}  // namespace kavrin
