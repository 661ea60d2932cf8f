// What the page API plugs into every browser window's profile and page (the bridge, in the
// program). Window thread.
#pragma once

#include <QString>
#include <QUrl>
#include <optional>

#include "core/origin/dashboard_origin.h"

class QWebEngineProfile;

namespace kavrin {

class KavrinPage;

class PageServices {
public:
    virtual ~PageServices() = default;
    // A new profile (one per window and its popups): the bridge's scheme and beacon.
    virtual void configureProfile(QWebEngineProfile* profile) = 0;
    // A new page: its bridge token and its page script.
    virtual void configurePage(KavrinPage* page) = 0;
    // The page's main frame is about to load a new document from `url`: its page script follows
    // the dashboard's origin as it is now, and its frame agent the main frame's address.
    virtual void prepareNavigation(KavrinPage* page, const QUrl& url) = 0;
    // A prompt of a page's frame: true when it was a bridge call, answered in `result`.
    virtual bool answerPrompt(KavrinPage* page, const QUrl& securityOrigin, const QString& message,
                              const QString& value, QString* result) = 0;
    // The dashboard server's origin as it is now; nothing while none is known.
    virtual std::optional<Origin> dashboardOrigin() const = 0;
};

}  // namespace kavrin
