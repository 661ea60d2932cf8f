// The dashboard server settings as the settings dialog edits them: read from and written to the
// "IMServerConf" record of the item store.
#pragma once

#include <string>

#include "core/store/item_store.h"
#include "core/text/result.h"

namespace kavrin {

struct ServerSettings {
    std::string host;
    std::string port;
    bool https = false;
};

// The stored settings; empty fields and HTTP when there is no readable record ("HTTPS" only
// for a "currprotocol" of exactly "https").
ServerSettings loadServerSettings(const ItemStore& store);

// Fails with the message for settings that cannot be saved (the address is checked before the
// port). Blanks and control characters alone count as empty.
Status validateServerSettings(const ServerSettings& settings);

// Stores the record the dialog writes: "IP", "port" and "currprotocol", values as typed.
Status storeServerSettings(const ServerSettings& settings, const ItemStore& store);

// "%s://%s:%s/kavrin/#/" for the settings.
std::string serverSettingsUrl(const ServerSettings& settings);

}  // namespace kavrin
