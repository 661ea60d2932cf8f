/*
 * Serves the item requests of THXApi by passing "key", and for setItem also "val", to the
 * program's ItemStore and putting the result into an envelope. Each call gets the store from
 * ItemStore::forProgram, so nothing is kept here between calls. errcode becomes 0 only after the
 * store call has returned.
 */
#include "core/api/envelope.h"
#include "core/api/hxapi.h"
#include "core/store/item_store.h"

namespace kavrin {

std::string THXApi::setItem(const std::string& data) {
    return buildEnvelope(data, [](Json& reply, const Json& request) {
        ItemStore::forProgram().write(memberText(request, "key"), memberText(request, "val"));
        reply["errcode"] = 0;
    });
}

std::string THXApi::getItem(const std::string& data) {
    return buildEnvelope(data, [](Json& reply, const Json& request) {
        const auto text = ItemStore::forProgram().read(memberText(request, "key"));
        // An item that holds empty text passes this test and is returned as content; only an
        // absent result is an error.
        if (!text) {
            throw BridgeError(kItemNotSet);
        }
        reply["errcode"] = 0;
        reply["content"] = *text;
    });
}

std::string THXApi::existItem(const std::string& data) {
    return buildEnvelope(data, [](Json& reply, const Json& request) {
        const bool exists = ItemStore::forProgram().exists(memberText(request, "key"));
        reply["errcode"] = 0;
        reply["content"] = exists;
    });
}

std::string THXApi::rmItem(const std::string& data) {
    return buildEnvelope(data, [](Json& reply, const Json& request) {
        const bool stillThere = ItemStore::forProgram().remove(memberText(request, "key"));
        reply["errcode"] = 0;
        // content carries the result of remove as it is, and errcode is 0 with either value.
        reply["content"] = stillThere;
    });
}

}  // namespace kavrin
