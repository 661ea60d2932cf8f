// The page API in the browser process: the program's PageApi with the window commands it works
// through, the dispatcher thread that runs forwarded calls, and the roads calls take (the prompt
// channel, the bridge scheme and the beacon). The bridge is the engine host's page services.
// One per process, it lives until the process ends: a call may still be running then.
#pragma once

#include "browser/bridge/bridge_beacon.h"
#include "browser/bridge/bridge_calls.h"
#include "browser/bridge/bridge_dispatcher.h"
#include "browser/bridge/bridge_scheme.h"
#include "browser/bridge/browser_window_commands.h"
#include "browser/startup/engine_host.h"
#include "core/api/page_api.h"

namespace kavrin {

class Bridge final : public PageServices {
public:
    // The page API of `parts`, with this bridge's window commands as its windows (whatever
    // `parts.windows` says). registerBridgeScheme() must have run before the application object
    // was created.
    explicit Bridge(PageParts parts);
    Bridge(const Bridge&) = delete;
    Bridge& operator=(const Bridge&) = delete;

    PageApi& api() { return m_api; }
    BrowserWindowCommands& windowCommands() { return m_commands; }
    BridgeDispatcher& dispatcher() { return m_dispatcher; }
    BridgeCalls& calls() { return m_calls; }

    void configureProfile(QWebEngineProfile* profile) override;
    void configurePage(KavrinPage* page) override;
    void prepareNavigation(KavrinPage* page) override;
    bool answerPrompt(KavrinPage* page, const QUrl& securityOrigin, const QString& message,
                      const QString& value, QString* result) override;
    std::optional<Origin> dashboardOrigin() const override;

private:
    static PageParts withWindows(PageParts parts, WindowCommands* windows);

    BrowserWindowCommands m_commands;
    PageApi m_api;
    BridgeDispatcher m_dispatcher;
    BridgeCalls m_calls;
    BridgeSchemeHandler m_scheme;
    BridgeBeacon m_beacon;
};

}  // namespace kavrin
