/*
 * Admits a caller when both its addresses parse to the known dashboard origin; "null" does not
 * parse, so it is refused.
 */
#include "core/origin/bridge_access.h"

namespace kavrin {

bool isCallerAdmitted(const CallerOrigins& caller, const std::optional<Origin>& dashboard) {
    if (!dashboard) {
        return false;
    }
    const auto frame = Origin::fromUrl(caller.frame);
    const auto mainFrame = Origin::fromUrl(caller.mainFrame);
    return frame && mainFrame && *frame == *dashboard && *mainFrame == *dashboard;
}

}  // namespace kavrin
