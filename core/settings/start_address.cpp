#include "core/settings/start_address.h"

#include "core/settings/server_record.h"
#include "core/text/json_text.h"

namespace kavrin {

namespace {
std::string textMember(const Json& object, const char* name) {
    const auto it = object.find(name);
    if (it == object.end() || it->is_null()) {
        return {};
    }
    return it->is_string() ? it->get<std::string>() : toJsonText(*it);
}
}  // namespace

StartAddress getServerBaseUrl(const ItemStore& store) {
    const auto record = readServerRecord(store);
    if (!record) {
        return {kDefaultServerBaseUrl, {}};
    }
    const std::string protocol = textMember(*record, "currprotocol");
    return {protocol + "://" + textMember(*record, "IP") + ":" + textMember(*record, "port"),
            protocol};
}

std::string dashboardUrl(const std::string& protocol, const std::string& host,
                         const std::string& port) {
    return protocol + "://" + host + ":" + port + "/kavrin/#/";
}

StartAddress getStartUrl(const ParamBag& params, bool isDebug, const ItemStore& store) {
    if (isDebug) {
        const std::string sp = params.sGetProp("sp");
        return {sp + "://" + params.sGetProp("sip") + ":" + params.sGetProp("sport") +
                    "/kavrin/#/?act=login&IP=" + params.sGetProp("dip") +
                    "&port=" + params.sGetProp("dport") + "&uname=" + params.sGetProp("uname") +
                    "&upass=" + params.sGetProp("upass") + "&currprotocol=" + params.sGetProp("dp"),
                sp};
    }
    StartAddress base = getServerBaseUrl(store);
    base.url += "/kavrin/#/";
    return base;
}

}  // namespace kavrin
