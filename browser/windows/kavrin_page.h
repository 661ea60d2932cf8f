// The engine page of a browser window: engine policy (certificate errors, the page API's
// synchronous channel). Window behaviour stays in the window.
#pragma once

#include <QWebEnginePage>
#include <functional>

namespace kavrin {

class KavrinPage : public QWebEnginePage {
    Q_OBJECT
public:
    explicit KavrinPage(QWebEngineProfile* profile, QObject* parent = nullptr);

    // The page API's channel: a prompt carrying the bridge's marker goes to this handler, which
    // answers it; every other prompt is the page's own and shows the usual dialog.
    using PromptHandler =
        std::function<bool(KavrinPage* page, const QUrl& securityOrigin, const QString& message,
                           const QString& value, QString* result)>;
    static void setPromptHandler(PromptHandler handler);

    // Called for every new page (the bridge gives it its page script).
    using PageConfigurator = void (*)(KavrinPage* page);
    static void setPageConfigurator(PageConfigurator configurator);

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
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg,
                          const QString& defaultValue, QString* result) override;

private:
    void releaseHeldLoad();

    bool m_openedByScript = false;
    enum class Hold { No, Waiting, Held } m_hold = Hold::No;
    QUrl m_heldUrl;
    QString m_mainFrameName;
};

// True when the dashboard's origin is known and `url` is an address of another origin
// (about:blank and the empty address are not).
bool isForeignToDashboard(const QUrl& url);

}  // namespace kavrin
