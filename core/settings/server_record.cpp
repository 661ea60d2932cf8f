/*
 * Converts the server record between its struct and the JSON text kept under one store key. The
 * store reports errors by throwing; reading turns that into "no record", writing into a Failure
 * with the message.
 */
#include "core/settings/server_record.h"

#include "core/text/json_text.h"

namespace kavrin {

std::optional<ServerRecord> readServerRecord(const ItemStore& store) {
    std::optional<std::string> text;
    try {
        text = store.read(kServerConfKey);
    } catch (const std::exception&) {
        return std::nullopt;  // an unreadable record counts as none
    }
    if (!text) {
        return std::nullopt;
    }
    // Text that does not parse becomes a null value, which the object test then turns away.
    const Json object = parseJsonOrNull(*text);
    if (!object.is_object()) {
        return std::nullopt;
    }
    ServerRecord record{memberAsText(object, "IP"), memberAsText(object, "port"),
                        memberAsText(object, "currprotocol"), std::nullopt};
    // Tested apart because an absent member must leave pageProtocol unset, while a null one sets
    // it to empty text.
    if (object.contains("scurrprotocol")) {
        record.pageProtocol = memberAsText(object, "scurrprotocol");
    }
    return record;
}

std::string serverRecordText(const ServerRecord& record) {
    Json object = Json::object();
    object["IP"] = record.host;
    object["port"] = record.port;
    object["currprotocol"] = record.protocol;
    if (record.pageProtocol) {
        object["scurrprotocol"] = *record.pageProtocol;
    }
    return toJsonText(object);
}

Status writeServerRecord(const ServerRecord& record, const ItemStore& store) {
    try {
        store.write(kServerConfKey, serverRecordText(record));
    } catch (const std::exception& error) {
        return Failure{error.what()};
    }
    return {};
}

}  // namespace kavrin
