// Who may use the page API: a message from a page is served only when the calling frame and its
// page's main frame both show the dashboard server's origin. Anything else gets nothing.
#pragma once

#include <optional>
#include <string>

#include "core/origin/dashboard_origin.h"

namespace kavrin {

// The origins of a message's sender, as the engine reports them ("http://host:port" and the
// like; "null" for an opaque origin).
struct CallerOrigins {
    std::string frame;
    std::string mainFrame;
};

// True when both origins are the dashboard's.
bool isCallerAdmitted(const CallerOrigins& caller, const std::optional<Origin>& dashboard);

}  // namespace kavrin
