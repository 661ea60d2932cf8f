// The page API in the browser process: the program's PageApi with the window commands it works
// through, the dispatcher thread that runs forwarded calls, the roads calls take (the prompt
// channel, the bridge scheme and the beacon), the pages' tokens and the scripts waiting for
// named frames. The bridge is the page services of every browser window.
#pragma once

#include "browser/bridge/bridge_beacon.h"
#include "browser/bridge/bridge_calls.h"
#include "browser/bridge/bridge_channel.h"
#include "browser/bridge/bridge_dispatcher.h"
#include "browser/bridge/bridge_pages.h"
#include "browser/bridge/bridge_scheme.h"
#include "browser/bridge/browser_window_commands.h"
#include "browser/bridge/frame_scripts.h"
#include "browser/bridge/page_script.h"
#include "browser/windows/page_services.h"
#include "core/api/page_api.h"

namespace kavrin {

class Bridge final : public PageServices {
public:
    // The page API of `parts`, with this bridge's window commands on `windows` and `documents`
    // as its windows (whatever `parts.windows` says); both must outlive the bridge.
    // registerBridgeScheme() must have run before the application object was created.
    Bridge(PageParts parts, WindowRegistry& windows, DocumentWindows& documents);
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    PageApi& api() { return m_api; }
    BrowserWindowCommands& windowCommands() { return m_commands; }
    BridgeDispatcher& dispatcher() { return m_dispatcher; }
    BridgeCalls& calls() { return m_calls; }
    // The pages' tokens.
    const BridgePages& pages() const { return m_pages; }

    void configureProfile(QWebEngineProfile* profile) override;
    void configurePage(KavrinPage* page) override;
    void prepareNavigation(KavrinPage* page, const QUrl& url) override;
    bool answerPrompt(KavrinPage* page, const QUrl& securityOrigin, const QString& message,
                      const QString& value, QString* result) override;
    std::optional<Origin> dashboardOrigin() const override;

private:
    static PageParts withWindows(PageParts parts, WindowCommands* windows);

    BridgePages m_pages;
    FrameScripts m_frameScripts;
    PageScripts m_pageScripts;
    BrowserWindowCommands m_commands;
    PageApi m_api;
    BridgeDispatcher m_dispatcher;
    BridgeCalls m_calls;
    BridgeChannel m_channel;
    BridgeSchemeHandler m_scheme;
    BridgeBeacon m_beacon;
};

}  // namespace kavrin
