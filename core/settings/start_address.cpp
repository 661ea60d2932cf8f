/*
 * Joins addresses from their parts by plain concatenation, taking the parts from the command line
 * when debugging and from the stored record otherwise.
 */
#include "core/settings/start_address.h"

#include "core/settings/server_record.h"

namespace kavrin {

StartAddress getServerBaseUrl(const ItemStore& store) {
    const auto record = readServerRecord(store);
    if (!record) {
        return {kDefaultServerBaseUrl};
    }
    return {record->protocol + "://" + record->host + ":" + record->port};
}

std::string dashboardUrl(const std::string& protocol, const std::string& host,
                         const std::string& port) {
    return protocol + "://" + host + ":" + port + "/kavrin/#/";
}

StartAddress getStartUrl(const CommandLine& options, bool isDebug, const ItemStore& store) {
    // The debug address never reads the store.
    if (isDebug) {
        return {options.pageProtocol + "://" + options.pageHost + ":" + options.pagePort +
                "/kavrin/#/?act=login&IP=" + options.dashboardHost +
                "&port=" + options.dashboardPort + "&uname=" + options.userName +
                "&upass=" + options.password + "&currprotocol=" + options.dashboardProtocol};
    }
    StartAddress base = getServerBaseUrl(store);
    base.url += "/kavrin/#/";
    return base;
}

}  // namespace kavrin
