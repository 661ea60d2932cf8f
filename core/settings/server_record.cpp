#include "core/settings/server_record.h"

namespace kavrin {

std::optional<Json> readServerRecord(const ItemStore& store) {
    std::optional<std::string> text;
    try {
        text = store.read(kServerConfKey);
    } catch (const std::exception&) {
        return std::nullopt;  // an unreadable record counts as none
    }
    if (!text) {
        return std::nullopt;
    }
    Json record = parseJsonOrNull(*text);
    if (!record.is_object()) {
        return std::nullopt;
    }
    return record;
}

std::optional<std::string> writeServerRecord(const std::string& recordText,
                                             const ItemStore& store) {
    try {
        store.write(kServerConfKey, recordText);
    } catch (const std::exception& error) {
        return std::string(error.what());
    }
    return std::nullopt;
}

}  // namespace kavrin
