// The window work of the page API's commands, carried out on the window thread.
#pragma once

#include <functional>

#include "core/api/hxapi.h"

namespace kavrin {

class BrowserWindowCommands : public WindowCommands {
public:
    // The application windows plug their parts in: opening a viewer window for a request, and
    // the main window's relay of a resolved file entry.
    std::function<void(const Json&)> openDocBrowser;
    std::function<void(const Json&)> relayFileUrl;

    void execScript(const std::string& name, const std::string& script,
                    const std::string& frameName) override;
    void showDocBrowser(const Json& request) override;
    void afterGetFileUrl(const Json& entry) override;
    void exitApp() override;
    void showInfoBox(const std::string& text, const std::string& caption) override;
};

// The program's instance, installed by installBridge().
BrowserWindowCommands& browserWindowCommands();

// Installs the page API: the bridge scheme and beacon in every new profile, the page script in
// every new page, the prompt channel, and the window commands. registerBridgeScheme() must have
// run before the application object was created.
void installBridge();

}  // namespace kavrin
