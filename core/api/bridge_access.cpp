#include "core/api/bridge_access.h"

#include "core/api/envelope.h"

namespace kavrin {

bool isBridgeOriginAllowed(const std::string& frameOrigin, const std::optional<Origin>& dashboard) {
    const auto origin = Origin::fromUrl(frameOrigin);
    return origin && dashboard && *origin == *dashboard;
}

std::string refusedReply(const std::string& data, const std::string& frameOrigin) {
    return buildEnvelope(data, [&](Json&, const Json&) {
        throw BridgeError("页面来源“" + frameOrigin + "”不是看板服务器，不能调用 hxapi");
    });
}

}  // namespace kavrin
