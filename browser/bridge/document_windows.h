// The application windows that page API commands open or reach: document viewer windows, and
// the main window's relay of a resolved file entry to the viewer that asked for it. Window
// thread.
#pragma once

#include "core/text/json_text.h"

namespace kavrin {

class DocumentWindows {
public:
    virtual ~DocumentWindows() = default;
    // Opens a viewer window for a showDocBrowser request; throws OperationError when the request
    // cannot open one.
    virtual void openDocBrowser(const Json& request) = 0;
    // Hands a resolved file entry to the viewer window its "_form" names.
    virtual void relayFileUrl(const Json& entry) = 0;
};

}  // namespace kavrin
