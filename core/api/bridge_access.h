// Who may use the page API: only frames whose origin is the dashboard server's.
#pragma once

#include <optional>
#include <string>

#include "core/api/dashboard_origin.h"

namespace kavrin {

// True when the frame origin (an address such as "http://host:port") is the dashboard's.
bool isBridgeOriginAllowed(const std::string& frameOrigin, const std::optional<Origin>& dashboard);

// The reply for a call from a frame that may not use the page API: an envelope with
// "errcode" 1 and a message naming the origin; nothing runs.
std::string refusedReply(const std::string& data, const std::string& frameOrigin);

}  // namespace kavrin
