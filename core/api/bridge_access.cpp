/*
 * Admits a page API call only when its frame and its main frame both have the dashboard's origin,
 * and words the error reply for an argument that is too long.
 */
#include "core/api/bridge_access.h"

#include "core/api/envelope.h"

namespace kavrin {

bool isCallerAdmitted(const CallerOrigins& caller, const std::optional<Origin>& dashboard) {
    if (!dashboard) {
        return false;
    }
    // An address that yields no origin, such as one that is not http or https, refuses the call.
    const auto frame = Origin::fromUrl(caller.frame);
    const auto mainFrame = Origin::fromUrl(caller.mainFrame);
    return frame && mainFrame && *frame == *dashboard && *mainFrame == *dashboard;
}

std::string oversizedCallReply() {
    return buildEnvelope("", [](Json&, const Json&) {
        throw BridgeError("请求过长（超过 " + std::to_string(kLargestCallText >> 20) +
                          " M 个字符），未执行");
    });
}

}  // namespace kavrin
