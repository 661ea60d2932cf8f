// What the page API's window operations need from the program's windows.
#pragma once

#include <string>

#include "core/text/json_text.h"
#include "core/text/result.h"

namespace kavrin {

class WindowCommands {
public:
    virtual ~WindowCommands() = default;
    // Starts `script` in the frame `frameName` (the main frame when empty or not found) of the
    // window called `name` ("root": the main window). Throws OperationError when there is no such
    // window or its browser does not exist yet.
    virtual void execScript(const std::string& name, const std::string& script,
                            const std::string& frameName) = 0;
    // Opens a new document viewer window for the request (an empty one for JSON null).
    virtual void showDocBrowser(const Json& request) = 0;
    // Hands a resolved file entry to the viewer window named by its "_form".
    virtual void afterGetFileUrl(const Json& entry) = 0;
    // Ends the program without the closing sequence.
    virtual void exitApp() = 0;
    // A modal information box; returns when it has been closed.
    virtual void showInfoBox(const std::string& text, const std::string& caption) = 0;
};

}  // namespace kavrin
