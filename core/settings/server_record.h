// The dashboard server's record: the "IMServerConf" item of an item store (the program's), one
// JSON object of texts. The settings dialog writes "IP", "port" and "currprotocol"; the
// configuration-only start adds "scurrprotocol".
#pragma once

#include <optional>
#include <string>

#include "core/store/item_store.h"
#include "core/text/result.h"

namespace kavrin {

// The key of the record in the item store.
inline constexpr const char* kServerConfKey = "IMServerConf";

struct ServerRecord {
    std::string host;                         // "IP"
    std::string port;                         // "port"
    std::string protocol;                     // "currprotocol"
    std::optional<std::string> pageProtocol;  // "scurrprotocol", written only when set

    bool operator==(const ServerRecord&) const = default;
};

// The stored record; nothing when there is none, it cannot be read, or it is not a JSON object.
// A missing or null member reads as empty text, a string as itself, any other value as its JSON
// text (a port stored as the number 9280 reads "9280").
std::optional<ServerRecord> readServerRecord(const ItemStore& store);

// The record as it is stored: compact JSON text, the members in the order above, values as
// they are.
std::string serverRecordText(const ServerRecord& record);

Status writeServerRecord(const ServerRecord& record, const ItemStore& store);

}  // namespace kavrin
