// What the program plugs into the engine's own entries. The engine creates profiles and pages,
// asks pages about prompts, certificate errors and navigations, and the windows are created by
// the engine's requests too, all without a way to hand the program's objects along. So the
// program registers one host at start-up, before the first window, and these entries read it;
// it is the only such registration. Window thread only.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

#include "core/origin/dashboard_origin.h"

class QWebEngineProfile;

namespace kavrin {

class KavrinPage;
struct CommandLine;

// The command line's window options.
struct BrowserOptions {
    bool isDebug = false;     // "isDebug=2": start from the login address of the parameters
    bool isShowMenu = false;  // "isShowMenu=2": the full context menu in every browser window

    static BrowserOptions fromCommandLine(const CommandLine& options);
};

// The page API's side of every profile and page (the bridge).
class PageServices {
public:
    virtual ~PageServices() = default;
    // A new profile (one per window and its popups): the bridge's scheme and beacon.
    virtual void configureProfile(QWebEngineProfile* profile) = 0;
    // A new page: its bridge token and its page script.
    virtual void configurePage(KavrinPage* page) = 0;
    // The page's main frame is about to load a new document: its page script follows the
    // dashboard's origin as it is now.
    virtual void prepareNavigation(KavrinPage* page) = 0;
    // A prompt of a page's frame: true when it was a bridge call, answered in `result`.
    virtual bool answerPrompt(KavrinPage* page, const QUrl& securityOrigin, const QString& message,
                              const QString& value, QString* result) = 0;
    // The dashboard server's origin as it is now.
    virtual std::optional<Origin> dashboardOrigin() const = 0;
};

struct EngineHost {
    PageServices* pages = nullptr;  // none: pages get no page API and no dashboard is known
    BrowserOptions options;
};

// Registers the program's host; `host.pages` must live until the process ends.
void setEngineHost(const EngineHost& host);
const EngineHost& engineHost();

}  // namespace kavrin
