// The engine page of a browser window: engine policy (certificate errors, the page API's
// synchronous channel), with the page services of its browser app. Window behaviour stays in the
// window.
#pragma once

#include <QWebEnginePage>
#include <optional>

#include "core/origin/dashboard_origin.h"

namespace kavrin {

class BrowserApp;

class KavrinPage : public QWebEnginePage {
    Q_OBJECT
public:
    // A page of `app`, which must outlive it.
    KavrinPage(BrowserApp& app, QWebEngineProfile* profile, QObject* parent = nullptr);

    // The name of the main frame's window, as its page last reported it.
    QString mainFrameName() const { return m_mainFrameName; }
    void setMainFrameName(const QString& name);

    // A page the dashboard opened by script has the dashboard as its opener: its main frame never
    // leaves the dashboard's origin. Such an address is refused and reported through
    // foreignAddressRefused, so that it can open in a window of its own.
    void setOpenedByScript(bool opened) { m_openedByScript = opened; }
    bool openedByScript() const { return m_openedByScript; }

    // The page's first main-frame load waits until the page is shown (a popup that the engine
    // made before its window existed would otherwise run its first scripts at no size).
    void holdFirstLoadUntilShown();

signals:
    void foreignAddressRefused(const QUrl& url);
    void mainFrameNameChanged(const QString& name);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // A prompt the page services answer (a page API call) shows no dialog; every other prompt
    // is the page's own.
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override;

private:
    void releaseHeldLoad();
    bool isForeign(const QUrl& url) const;

    BrowserApp& m_app;
    bool m_openedByScript = false;
    enum class Hold { No, Waiting, Held } m_hold = Hold::No;
    QUrl m_heldUrl;
    QString m_mainFrameName;
};

// True when the dashboard's origin is known and `url` is an address of another origin
// (about:blank and the empty address are not).
bool isForeignToDashboard(const std::optional<Origin>& dashboard, const QUrl& url);

}  // namespace kavrin
