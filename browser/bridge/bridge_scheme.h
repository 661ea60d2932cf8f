// The bridge scheme, "hxbridge:", answered in the browser process:
//   hxbridge://call/<token>?[name, data(, number, key)]   a call from a frame without dialogs (a
//                                           sandboxed one); the body is the function's return
//                                           value;
//   hxbridge://dialog/<token>?[kind, text, value]   the page's own alert, confirm or prompt,
//                                           answered when its box closes (JSON result);
//   hxbridge://exec/<id>                    a script waiting to run in a named frame.
// Content policies of pages do not apply to it, so a frame of a strict page can load the
// bridge's scripts.
#pragma once

#include <QWebEngineUrlSchemeHandler>

namespace kavrin {

class BridgeCalls;
class BridgePages;
class FrameScripts;

inline constexpr const char* kBridgeScheme = "hxbridge";

// Registers the scheme with the engine. Call before the application object exists.
void registerBridgeScheme();

// Answers the scheme for the pages of the profiles it is installed in: the calls of the pages
// of `pages`, and the scripts of `scripts`. All three must outlive the handler.
class BridgeSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    BridgeSchemeHandler(BridgeCalls& calls, const BridgePages& pages, FrameScripts& scripts)
        : m_calls(calls), m_pages(pages), m_scripts(scripts) {}
    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    BridgeCalls& m_calls;
    const BridgePages& m_pages;
    FrameScripts& m_scripts;
};

}  // namespace kavrin
