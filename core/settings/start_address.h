// The dashboard addresses the main window loads: the login address built from the command line
// when debugging, otherwise the configured dashboard server's "/kavrin/#/" page.
#pragma once

#include <string>

#include "core/store/item_store.h"
#include "core/system/command_line.h"

namespace kavrin {

inline constexpr const char* kDefaultServerBaseUrl = "http://127.0.0.1:10080";

struct StartAddress {
    std::string url;
};

// "%s://%s:%s" from the stored "IMServerConf" record ("currprotocol", "IP", "port", read as
// readServerRecord reads them), or the default when there is no readable record.
StartAddress getServerBaseUrl(const ItemStore& store);

// The start address: with isDebug the login address from the parameters sp, sip, sport, dip,
// dport, uname, upass and dp (inserted as they are); otherwise the server base of the record in
// `store` + "/kavrin/#/".
StartAddress getStartUrl(const CommandLine& options, bool isDebug, const ItemStore& store);

// The dashboard page for a protocol, host and port ("%s://%s:%s/kavrin/#/").
std::string dashboardUrl(const std::string& protocol, const std::string& host,
                         const std::string& port);

}  // namespace kavrin
