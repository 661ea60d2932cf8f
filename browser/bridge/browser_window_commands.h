// The window work of the page API's commands, carried out on the window thread.
#pragma once

#include "core/api/window_commands.h"

namespace kavrin {

class DocumentWindows;
class FrameScripts;
class WindowRegistry;

class BrowserWindowCommands : public WindowCommands {
public:
    // The windows of `windows`, scripts for named frames through `frameScripts`, and the
    // application windows of `documents`; all three must outlive the commands.
    BrowserWindowCommands(WindowRegistry& windows, FrameScripts& frameScripts,
                          DocumentWindows& documents)
        : m_windows(windows), m_frameScripts(frameScripts), m_documents(documents) {}

    void execScript(const std::string& name, const std::string& script,
                    const std::string& frameName) override;
    void showDocBrowser(const Json& request) override;
    void afterGetFileUrl(const Json& entry) override;
    void exitApp() override;
    void showInfoBox(const std::string& text, const std::string& caption) override;

private:
    WindowRegistry& m_windows;
    FrameScripts& m_frameScripts;
    DocumentWindows& m_documents;
};

}  // namespace kavrin
