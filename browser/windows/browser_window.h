// BrowserWindow: the base of every browser window. One embedded browser, the loading and error
// panel, the context menu, docked developer tools, snapshot, full screen and the two-pass close
// handshake, after which the window frees itself and leaves the window registry.
#pragma once

#include <QPointer>
#include <QString>
#include <QWebEnginePage>
#include <QWidget>
#include <memory>

class QLabel;
class QMenu;
class QSplitter;
class QStackedLayout;
class QWebEngineLoadingInfo;
class QWebEngineNewWindowRequest;
class QWebEngineProfile;
class QWebEngineView;

namespace kavrin {

class KavrinPage;
class PageRecovery;

// Context-menu command identifiers of the window's own entries.
enum ContextMenuId : int {
    MENU_ID_RELOAD = 102,
    MENU_ID_SNAPSHOT = 26501,
    MENU_ID_INSPECT = 26502,
};

inline constexpr const char* kLoadingText = "加载中...";
inline constexpr const char* kLoadErrorText = "加载失败(%1)，请检查配置参数(%2)是否正确";
inline constexpr const char* kRetryText = "将在 %1 秒后自动重试";

class BrowserWindow : public QWidget {
    Q_OBJECT
public:
    explicit BrowserWindow(QWidget* parent = nullptr);
    ~BrowserWindow() override;

    QString URL() const { return FURL; }
    void setURL(const QString& url);
    // Sets URL and loads it even when it is the address already shown.
    void loadURL(const QString& url);
    // Sets URL without loading it (the page keeps showing what it shows).
    void keepURL(const QString& url) { FURL = url; }
    bool Closing() const { return FClosing; }
    bool CanClose() const { return FCanClose; }
    bool IsShowMenu() const { return FIsShowMenu; }
    void setIsShowMenu(bool show) { FIsShowMenu = show; }
    bool IsShowTitle() const { return FIsShowTitle; }
    void setIsShowTitle(bool show) { FIsShowTitle = show; }

    // The browser: null until the window has been shown, and again once it has closed.
    QWebEngineView* browserView() const { return m_view; }
    KavrinPage* page() const;
    std::shared_ptr<QWebEngineProfile> profile() const { return m_profile; }
    bool browserExists() const;

    // Panels, for the window and its tests.
    bool isErrorPanelShown() const;
    QString errorPanelText() const;
    bool devToolsShown() const;
    bool devToolsOnRight() const { return FDevToolHShow; }
    QWidget* devToolsArea() const;

    // The context menu for a point of the browser view, as the user would get it.
    QMenu* createContextMenu(const QPoint& viewPos);

    // Runs script in the main frame.
    void executeScript(const QString& script);

    // The developer tools toggles of F12 (right) and Ctrl+F12 (bottom).
    void HandleKeyUp(bool ctrlHeld);

signals:
    void browserCreated();
    void loadStarted(const QString& url);
    void loadFinished(const QString& url);
    void loadFailed(const QString& url);
    void devToolsToggled(bool shown);

protected:
    // The three load hooks, run after their panel change.
    virtual void DoLoadError(const QString& url);
    virtual void DoLoadStart(const QString& url);
    virtual void DoLoadEnd(const QString& url);

    // Creates the browser on first show (popups take theirs from the engine instead).
    virtual void createBrowser();
    // Whether the window loads its URL once its browser exists.
    virtual bool loadsOwnUrl() const { return true; }
    // Whether the window gets its page back by itself after a failed load or a dead render
    // process (a popup belongs to its opener and does not).
    virtual bool recoversByItself() const { return true; }
    // Sets the page up as this window's browser.
    void attachPage(KavrinPage* page);
    // A window whose loading and error panel is hidden for good shows its browser always.
    void setErrorPanelEnabled(bool enabled);
    // Margins around the browser area (a borderless window keeps a strip and a frame).
    void setBrowserMargins(const QMargins& margins);

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::shared_ptr<QWebEngineProfile> m_profile;
    QWidget* m_viewPanel = nullptr;
    QWidget* pnl_Client = nullptr;
    QLabel* pnl_Error = nullptr;
    QSplitter* splDevTools = nullptr;
    QWebEngineView* m_view = nullptr;
    QWebEngineView* m_devToolsView = nullptr;

private:
    void chrmMainLoadingChanged(const QWebEngineLoadingInfo& info);
    void chrmMainBeforeBrowse();
    void renderProcessGone(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    void showCountdown(int secondsLeft);
    void chrmMainLoadEnd(const QString& url);
    void chrmMainLoadError(int code, const QString& text, const QString& url);
    void chrmMainBeforePopup(QWebEngineNewWindowRequest& request);
    void showPanel(QWidget* panel);
    void OpenDevTools(QPoint point);
    void HideDevTools();
    void TakeSnapshot();
    void closeBrowser();
    void destroyParent();

    QStackedLayout* m_panels = nullptr;
    QPointer<KavrinPage> m_page;
    QString FURL = QStringLiteral("about:blank");
    QString CURL;
    bool FCanClose = false;
    bool FClosing = false;
    bool FDevToolHShow = false;
    bool FIsShowMenu = false;
    bool FIsShowTitle = false;
    bool m_errorMark = false;
    QString m_errorText;
    PageRecovery* m_recovery = nullptr;
    bool m_errorPanelEnabled = true;
    bool m_registered = false;
    bool m_f12DownUnhandled = false;
    QPoint m_lastMenuPoint;
};

}  // namespace kavrin
