#include "core/api/bridge_access.h"

#include "core/api/dashboard_origin.h"
#include "core/api/envelope.h"

namespace kavrin {

bool isBridgeOriginAllowed(const std::string& frameOrigin) {
    const auto origin = Origin::fromUrl(frameOrigin);
    const auto dashboard = dashboardOrigin();
    return origin && dashboard && *origin == *dashboard;
}

std::string refusedReply(const std::string& data, const std::string& frameOrigin) {
    return buildEnvelope(data, [&](Json&, const Json&) {
        throw BridgeError("页面来源“" + frameOrigin + "”不是看板服务器，不能调用 hxapi");
    });
}

}  // namespace kavrin
