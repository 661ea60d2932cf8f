/*
 * Serves the page's item requests from the store this PageApi owns: each operation reads "key",
 * and setItem also "val", calls m_store and puts the outcome into an envelope. The forwarded and
 * the Sync names both end here, so a change affects both. errcode becomes 0 only after the store
 * call has returned.
 */
#include "core/api/envelope.h"
#include "core/api/page_api.h"

namespace kavrin {

std::string PageApi::setItem(const std::string& data) const {
    return buildEnvelope(data, [this](Json& reply, const Json& request) {
        m_store.write(memberText(request, "key"), memberText(request, "val"));
        reply["errcode"] = 0;
    });
}

std::string PageApi::getItem(const std::string& data) const {
    return buildEnvelope(data, [this](Json& reply, const Json& request) {
        const auto text = m_store.read(memberText(request, "key"));
        // Tells an absent item from one holding empty text; the latter is returned as content.
        if (!text) {
            throw OperationError(kItemNotSet);
        }
        reply["errcode"] = 0;
        reply["content"] = *text;
    });
}

std::string PageApi::existItem(const std::string& data) const {
    return buildEnvelope(data, [this](Json& reply, const Json& request) {
        const bool exists = m_store.exists(memberText(request, "key"));
        reply["errcode"] = 0;
        reply["content"] = exists;
    });
}

std::string PageApi::rmItem(const std::string& data) const {
    return buildEnvelope(data, [this](Json& reply, const Json& request) {
        const bool stillThere = m_store.remove(memberText(request, "key"));
        reply["errcode"] = 0;
        // The result of remove is passed on unchanged; errcode 0 says only that the call returned.
        reply["content"] = stillThere;
    });
}

}  // namespace kavrin
