/*
 * Builds the server record from the command line and writes it to the store, handing a failed
 * write back as the Status.
 */
#include "core/settings/config_mode.h"

namespace kavrin {

namespace {
std::string protocolOrHttp(const std::string& value) {
    return value.empty() ? "http" : value;
}
}  // namespace

// The page protocol is always set here, so "scurrprotocol" is always written.
ServerRecord configuredServerRecord(const CommandLine& options) {
    return {options.configHost, options.configPort, protocolOrHttp(options.dashboardProtocol),
            protocolOrHttp(options.pageProtocol)};
}

Status runConfigurationOnly(const CommandLine& options, const ItemStore& store) {
    return writeServerRecord(configuredServerRecord(options), store);
}

}  // namespace kavrin
