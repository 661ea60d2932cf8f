// The dashboard server's record: the "IMServerConf" item of an item store (the program's), a JSON
// object with "IP", "port" and "currprotocol" (the configuration-only run adds "scurrprotocol").
#pragma once

#include <optional>
#include <string>

#include "core/store/item_store.h"
#include "core/text/json_text.h"

namespace kavrin {

// The key of the record in the item store.
inline constexpr const char* kServerConfKey = "IMServerConf";

// The stored record; nothing when there is none, it cannot be read, or it is not a JSON object.
std::optional<Json> readServerRecord(const ItemStore& store);

// Stores the record text; the error message when the store failed.
std::optional<std::string> writeServerRecord(const std::string& recordText, const ItemStore& store);

}  // namespace kavrin
