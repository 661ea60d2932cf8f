// BrowserWindow: the base of every browser window. One embedded browser with its loading and
// error panel, context menu and docked developer tools, the snapshot, full screen and the
// two-pass close handshake, after which the window frees itself and leaves the window registry.
#pragma once

#include <QPointer>
#include <QString>
#include <QWebEnginePage>
#include <QWidget>
#include <memory>

#include "browser/windows/dev_tools_dock.h"

class QMenu;
class QWebEngineFullScreenRequest;
class QWebEngineProfile;
class QWebEngineView;

namespace kavrin {

class BrowserApp;
class FullScreenMode;
class KavrinPage;
class LoadPanelController;

class BrowserWindow : public QWidget {
    Q_OBJECT
public:
    // A window of `app`, which must outlive it.
    explicit BrowserWindow(BrowserApp& app, QWidget* parent = nullptr);
    ~BrowserWindow() override;

    BrowserApp& app() const { return m_app; }

    QString url() const { return m_url; }
    // Sets the address and loads it when it is not the address already set.
    void setUrl(const QString& url);
    // Sets the address and loads it even when it is the address already set.
    void loadUrl(const QString& url);
    // Sets the address without loading it (the page keeps showing what it shows).
    void keepUrl(const QString& url) { m_url = url; }
    // The window has been asked to close and waits for its browser to go.
    bool isClosing() const { return m_closing; }
    // The browser has gone: the next close closes the window.
    bool canClose() const { return m_canClose; }
    // The window's own context-menu entries (reload, snapshot, inspect).
    bool hasOwnMenuEntries() const { return m_ownMenuEntries; }
    void setOwnMenuEntries(bool shown) { m_ownMenuEntries = shown; }
    // The window's title follows the page's.
    bool followsPageTitle() const { return m_followsPageTitle; }
    void setFollowsPageTitle(bool follows) { m_followsPageTitle = follows; }

    // The browser: null until the window has been shown, and again once it has closed.
    QWebEngineView* browserView() const { return m_view; }
    KavrinPage* page() const;
    std::shared_ptr<QWebEngineProfile> profile() const { return m_profile; }
    bool browserExists() const;

    // Panels, for the window and its tests.
    bool isErrorPanelShown() const;
    QString errorPanelText() const;
    bool isDevToolsShown() const;
    bool isDevToolsOnRight() const;
    QWidget* devToolsArea() const;

    // The context menu for a point of the browser view, as the user would get it.
    QMenu* createContextMenu(const QPoint& viewPos);

    // Runs script in the main frame.
    void executeScript(const QString& script);

    // The developer tools toggles of F12 (right) and Ctrl+F12 (bottom).
    void toggleDevTools(DevToolsDock::Side side);

signals:
    void browserCreated();
    // A load of the window's address started, finished or failed; emitted from the event loop
    // once the panel has changed.
    void loadStarted(const QString& url);
    void loadFinished(const QString& url);
    void loadFailed(const QString& url);
    void devToolsToggled(bool shown);

protected:
    // Creates the browser on first show (popups take theirs from the engine instead).
    virtual void createBrowser();
    // Whether the window loads its address once its browser exists.
    virtual bool loadsOwnUrl() const { return true; }
    // Whether the window gets its page back by itself after a failed load or a dead render
    // process (a popup belongs to its opener and does not).
    virtual bool recoversByItself() const { return true; }
    // Sets the page up as this window's browser.
    void attachPage(KavrinPage* page);
    // Registers the window with its browser from the event loop, and loads its address.
    void registerBrowserLater();
    // A window whose loading and error panel is hidden for good shows its browser always.
    void setErrorPanelEnabled(bool enabled);
    // Margins around the browser area (a borderless window keeps a strip and a frame).
    void setBrowserMargins(const QMargins& margins);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    BrowserApp& m_app;
    std::shared_ptr<QWebEngineProfile> m_profile;

private:
    void registerBrowser();
    void onFullScreenRequested(QWebEngineFullScreenRequest request);
    void onRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status,
                                   int exitCode);
    void takeSnapshot();
    void closeBrowser();
    void destroyBrowser();

    QWidget* m_viewPanel = nullptr;
    QWidget* m_clientPanel = nullptr;
    DevToolsDock* m_devTools = nullptr;
    FullScreenMode* m_fullScreen = nullptr;
    LoadPanelController* m_loadPanel = nullptr;
    QWebEngineView* m_view = nullptr;
    QPointer<KavrinPage> m_page;
    QString m_url = QStringLiteral("about:blank");
    bool m_canClose = false;
    bool m_closing = false;
    bool m_ownMenuEntries = false;
    bool m_followsPageTitle = false;
    bool m_registered = false;
};

}  // namespace kavrin
