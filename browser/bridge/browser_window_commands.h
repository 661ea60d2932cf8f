// The window work of the page API's commands, carried out on the window thread.
#pragma once

#include <functional>

#include "core/api/window_commands.h"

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

}  // namespace kavrin
