#include "browser/windows/browser_window.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <utility>

#include "browser/startup/engine_setup.h"
#include "browser/windows/kavrin_page.h"
#include "browser/windows/page_recovery.h"
#include "browser/windows/popup_geometry.h"
#include "browser/windows/popup_window.h"
#include "browser/windows/window_events.h"
#include "browser/windows/window_registry.h"

namespace kavrin {

namespace {

constexpr int kAbortedError = -3;

// The browser view: hands its context menu to the window.
class KavrinView : public QWebEngineView {
public:
    KavrinView(BrowserWindow* form, QWidget* parent) : QWebEngineView(parent), m_form(form) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = m_form->createContextMenu(event->pos());
        menu->setAttribute(Qt::WA_DeleteOnClose, true);
        menu->popup(event->globalPos());
    }

private:
    BrowserWindow* m_form;
};

// Addresses as the engine reports them compare without letter case, and an address with
// only the root path equals the same address without it.
bool sameAddress(QString a, QString b) {
    auto normal = [](QString s) {
        s = s.toLower();
        const QUrl url(s);
        if (url.path() == QLatin1String("/") && !url.hasQuery() && !url.hasFragment()) {
            s.chop(1);
        }
        return s;
    };
    return normal(std::move(a)) == normal(std::move(b));
}

// A window of its own for an address: its own profile, no opener.
BrowserWindow* openPlainWindow(const QString& url) {
    auto* form = new BrowserWindow();
    form->setURL(url);
    form->setIsShowTitle(true);
    return form;
}

}  // namespace

BrowserWindow::BrowserWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowTitle(QStringLiteral("cefBaseForm"));
    QFont font(QStringLiteral("SimSun"));
    font.setPointSize(9);
    setFont(font);
    resize(984, 538);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_viewPanel = new QWidget(this);
    m_viewPanel->setObjectName(QStringLiteral("pnl_cefView"));
    outer->addWidget(m_viewPanel);

    m_panels = new QStackedLayout(m_viewPanel);
    m_panels->setContentsMargins(0, 0, 0, 0);
    pnl_Client = new QWidget(m_viewPanel);
    pnl_Client->setObjectName(QStringLiteral("pnl_Client"));
    auto* clientLayout = new QVBoxLayout(pnl_Client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    splDevTools = new QSplitter(Qt::Horizontal, pnl_Client);
    splDevTools->setObjectName(QStringLiteral("splDevTools"));
    splDevTools->setHandleWidth(5);
    splDevTools->setChildrenCollapsible(false);
    splDevTools->installEventFilter(this);
    clientLayout->addWidget(splDevTools);

    pnl_Error = new QLabel(QString::fromUtf8(kLoadingText), m_viewPanel);
    pnl_Error->setObjectName(QStringLiteral("pnl_Error"));
    pnl_Error->setAlignment(Qt::AlignCenter);
    pnl_Error->setWordWrap(true);
    pnl_Error->setStyleSheet(QStringLiteral("color: red;"));

    m_panels->addWidget(pnl_Client);
    m_panels->addWidget(pnl_Error);
    m_panels->setCurrentWidget(pnl_Error);

    FIsShowMenu = engineHost().options.isShowMenu;
}

BrowserWindow::~BrowserWindow() {
    if (m_registered) {
        windowRegistry().remove(reinterpret_cast<quintptr>(this));
    }
    // Pages go before the profile they belong to.
    delete m_devToolsView;
    delete m_view;
}

KavrinPage* BrowserWindow::page() const {
    return m_page.data();
}

bool BrowserWindow::browserExists() const {
    return !m_page.isNull();
}

void BrowserWindow::setURL(const QString& url) {
    if (url == FURL) {
        return;
    }
    FURL = url;
    if (m_page && m_registered) {
        m_page->load(QUrl(FURL));
    }
}

void BrowserWindow::loadURL(const QString& url) {
    FURL = url;
    if (m_page && m_registered) {
        m_page->load(QUrl(FURL));
    }
}

void BrowserWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_page && !FClosing && !FCanClose) {
        createBrowser();
    }
}

void BrowserWindow::createBrowser() {
    m_profile = createWindowProfile();
    attachPage(new KavrinPage(m_profile.get()));
    QCoreApplication::postEvent(this, new WindowEvent(WM_BROWSER_AFTERCREATED));
}

void BrowserWindow::attachPage(KavrinPage* page) {
    m_view = new KavrinView(this, splDevTools);
    m_view->setObjectName(QStringLiteral("m_view"));
    splDevTools->insertWidget(0, m_view);
    page->setParent(m_view);
    m_view->setPage(page);
    m_page = page;

    connect(page, &QWebEnginePage::loadingChanged, this, &BrowserWindow::chrmMainLoadingChanged);
    connect(page, &QWebEnginePage::urlChanged, this,
            [this](const QUrl& url) { CURL = url.toString(); });
    connect(page, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        if (FIsShowTitle) {
            setWindowTitle(title);
        }
    });
    connect(page, &QWebEnginePage::newWindowRequested, this, &BrowserWindow::chrmMainBeforePopup);
    connect(page, &KavrinPage::mainFrameNameChanged, this, [this](const QString& name) {
        windowRegistry().setMainFrameName(reinterpret_cast<quintptr>(this), name);
    });
    connect(page, &KavrinPage::foreignAddressRefused, this,
            [](const QUrl& url) { openPlainWindow(url.toString())->show(); });
    connect(page, &QWebEnginePage::fullScreenRequested, this,
            [this](QWebEngineFullScreenRequest request) {
                request.accept();
                if (request.toggleOn()) {
                    if (isMaximized()) {
                        showNormal();
                    }
                    setWindowFlag(Qt::FramelessWindowHint, true);
                    showMaximized();
                } else {
                    setWindowFlag(Qt::FramelessWindowHint, false);
                    showNormal();
                }
            });
    connect(page, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            &BrowserWindow::renderProcessGone);
    if (recoversByItself() && !m_recovery) {
        m_recovery = new PageRecovery(this);
        connect(m_recovery, &PageRecovery::countdownChanged, this, &BrowserWindow::showCountdown);
        connect(m_recovery, &PageRecovery::retryDue, this, [this](const QUrl& url) {
            if (m_page) {
                m_page->load(url);
            }
        });
    }
}

void BrowserWindow::renderProcessGone(QWebEnginePage::RenderProcessTerminationStatus status,
                                      int exitCode) {
    if (status == QWebEnginePage::NormalTerminationStatus || FClosing || FCanClose) {
        return;
    }
    const QString address = CURL.isEmpty() ? FURL : CURL;
    if (m_recovery && m_recovery->renderProcessDied() && m_page) {
        m_page->load(QUrl(address));
        return;
    }
    const char* reason = status == QWebEnginePage::CrashedTerminationStatus  ? "崩溃"
                         : status == QWebEnginePage::KilledTerminationStatus ? "被终止"
                                                                             : "异常退出";
    chrmMainLoadError(-1,
                      QStringLiteral("渲染进程已退出：%1，退出码 %2")
                          .arg(QString::fromUtf8(reason))
                          .arg(exitCode),
                      address);
}

void BrowserWindow::showCountdown(int secondsLeft) {
    if (m_errorMark && secondsLeft > 0) {
        pnl_Error->setText(m_errorText + QLatin1Char('\n') +
                           QString::fromUtf8(kRetryText).arg(secondsLeft));
    }
}

bool BrowserWindow::eventFilter(QObject* watched, QEvent* event) {
    // The page has the keys first: a key it does not take comes back from the engine to the
    // view's parent. F12 from the page's view toggles the developer tools; from the tools
    // themselves it does nothing.
    if (watched == splDevTools &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F12) {
            return false;
        }
        const QWidget* focus = QApplication::focusWidget();
        const bool fromTools = m_devToolsView && focus &&
                               (focus == m_devToolsView || m_devToolsView->isAncestorOf(focus));
        if (fromTools || key->isAutoRepeat()) {
            return true;
        }
        // A page that takes the key down takes the whole key press.
        if (event->type() == QEvent::KeyPress) {
            m_f12DownUnhandled = true;
        } else if (std::exchange(m_f12DownUnhandled, false)) {
            HandleKeyUp(key->modifiers().testFlag(Qt::ControlModifier));
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void BrowserWindow::HandleKeyUp(bool ctrlHeld) {
    const bool right = !ctrlHeld;
    if (devToolsShown() && right == FDevToolHShow) {
        QCoreApplication::postEvent(this, new WindowEvent(WM_BROWSER_HIDEDEVTOOLS));
    } else {
        QCoreApplication::postEvent(this, new WindowEvent(WM_BROWSER_SHOWDEVTOOLS, 0));
    }
    FDevToolHShow = right;
}

bool BrowserWindow::event(QEvent* event) {
    switch (static_cast<int>(event->type())) {
        case WM_BROWSER_AFTERCREATED:
            if (m_page && !m_registered) {
                windowRegistry().add(reinterpret_cast<quintptr>(this), this);
                m_registered = true;
                if (loadsOwnUrl()) {
                    m_page->load(QUrl(FURL));
                }
                emit browserCreated();
            }
            return true;
        case WM_BROWSER_DESTROYPARENT:
            destroyParent();
            return true;
        case WM_BROWSER_SHOWDEVTOOLS: {
            const quint32 w = static_cast<WindowEvent*>(event)->wParam();
            OpenDevTools(QPoint(static_cast<int>(w >> 16), static_cast<int>(w & 0xFFFF)));
            return true;
        }
        case WM_BROWSER_HIDEDEVTOOLS:
            HideDevTools();
            return true;
        case WM_BROWSER_SNAPSHOT:
            TakeSnapshot();
            return true;
        case WM_BROWSER_LOADSTART:
            DoLoadStart(FURL);
            emit loadStarted(FURL);
            return true;
        case WM_BROWSER_LOADEND:
            DoLoadEnd(FURL);
            emit loadFinished(FURL);
            return true;
        case WM_BROWSER_LOADERROR:
            DoLoadError(FURL);
            emit loadFailed(FURL);
            return true;
        default:
            return QWidget::event(event);
    }
}

void BrowserWindow::DoLoadError(const QString&) {}
void BrowserWindow::DoLoadStart(const QString&) {}
void BrowserWindow::DoLoadEnd(const QString&) {}

void BrowserWindow::showPanel(QWidget* panel) {
    m_panels->setCurrentWidget(m_errorPanelEnabled ? panel : pnl_Client);
}

void BrowserWindow::setErrorPanelEnabled(bool enabled) {
    m_errorPanelEnabled = enabled;
    if (!enabled) {
        m_panels->setCurrentWidget(pnl_Client);
    }
}

void BrowserWindow::setBrowserMargins(const QMargins& margins) {
    layout()->setContentsMargins(margins);
}

bool BrowserWindow::isErrorPanelShown() const {
    return m_panels->currentWidget() == pnl_Error;
}

QString BrowserWindow::errorPanelText() const {
    return pnl_Error->text();
}

void BrowserWindow::chrmMainLoadingChanged(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            CURL = info.url().toString();
            chrmMainBeforeBrowse();
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            unsetCursor();
            chrmMainLoadEnd(info.url().toString());
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            unsetCursor();
            if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
                chrmMainLoadEnd(info.url().toString());  // the server's page is shown
                if (m_recovery && info.errorCode() >= 500) {
                    // ... and the server is tried again behind it until it answers properly.
                    m_recovery->loadFailed(info.url());
                }
            } else {
                chrmMainLoadError(info.errorCode(), info.errorString(), info.url().toString());
            }
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            unsetCursor();
            chrmMainLoadError(kAbortedError, QString(), info.url().toString());
            break;
    }
}

void BrowserWindow::chrmMainBeforeBrowse() {
    if (FCanClose) {
        return;
    }
    setCursor(Qt::BusyCursor);
    if (m_recovery) {
        m_recovery->navigationStarted(QUrl(CURL));
        if (m_recovery->trying()) {
            // A try of its own keeps the error panel until it has succeeded.
            QCoreApplication::postEvent(this, new WindowEvent(WM_BROWSER_LOADSTART));
            return;
        }
    }
    m_errorMark = false;
    pnl_Error->setText(QString::fromUtf8(kLoadingText));
    showPanel(pnl_Error);
    QCoreApplication::postEvent(this, new WindowEvent(WM_BROWSER_LOADSTART));
}

void BrowserWindow::chrmMainLoadEnd(const QString& url) {
    if (m_recovery && m_recovery->trying() && sameAddress(url, CURL)) {
        m_errorMark = false;  // the try succeeded: the page is back
    }
    if (!sameAddress(url, CURL) || m_errorMark) {
        return;
    }
    if (m_recovery) {
        m_recovery->loadSucceeded();
    }
    showPanel(pnl_Client);
    QCoreApplication::postEvent(this, new WindowEvent(WM_BROWSER_LOADEND));
}

void BrowserWindow::chrmMainLoadError(int code, const QString& text, const QString& url) {
    if (CURL.isEmpty()) {
        CURL = FURL;
    }
    if (sameAddress(url, CURL) && code != kAbortedError) {
        m_errorMark = true;
        m_errorText = QString::fromUtf8(kLoadErrorText).arg(text, url);
        pnl_Error->setText(m_errorText);
        showPanel(pnl_Error);
        if (m_recovery) {
            m_recovery->loadFailed(QUrl(url));
        }
        QCoreApplication::postEvent(this, new WindowEvent(WM_BROWSER_LOADERROR));
    } else {
        showPanel(pnl_Client);
    }
}

void BrowserWindow::chrmMainBeforePopup(QWebEngineNewWindowRequest& request) {
    const QString target = request.requestedUrl().toString();
    switch (request.destination()) {
        case QWebEngineNewWindowRequest::InNewTab:
        case QWebEngineNewWindowRequest::InNewBackgroundTab:
        case QWebEngineNewWindowRequest::InNewWindow:
            // A window of its own, with its own profile and task-bar entry; the engine makes no
            // popup of its own.
            openPlainWindow(target)->show();
            break;
        case QWebEngineNewWindowRequest::InNewDialog: {
            if (isForeignToDashboard(request.requestedUrl())) {
                // A page of another server gets no opener: through it, it could call the page
                // API of the opening frame with that frame's origin.
                auto* form = openPlainWindow(target);
                placeWindowByFeatures(
                    *form, PopupFeatures::fromRequestedGeometry(request.requestedGeometry()));
                form->show();
                break;
            }
            auto* popup = new PopupWindow(m_profile);
            popup->setURL(target);
            if (!popup->CreateClientHandler(request)) {
                delete popup;
                break;
            }
            popup->page()->setOpenedByScript(true);
            popup->setIsShowTitle(true);
            popup->ApplyPopupFeatures();
            popup->show();
            popup->openRequest(request);
            break;
        }
    }
}

QMenu* BrowserWindow::createContextMenu(const QPoint& viewPos) {
    m_lastMenuPoint = viewPos;
    // The engine's own menu exists only for a context menu the page has asked for.
    QMenu* menu =
        m_view && m_view->lastContextMenuRequest() ? m_view->createStandardContextMenu() : nullptr;
    if (!menu) {
        menu = new QMenu(this);
    }
    if (m_page) {
        // Of the engine's own entries the window keeps reload and the editing entries; back,
        // forward, stop, printing, the page source and what this engine adds besides (saving
        // pages and links, opening links elsewhere, inspecting) are removed. With the window's
        // own entries, reload comes among them.
        QList<QAction*> kept;
        for (auto action : {QWebEnginePage::Undo, QWebEnginePage::Redo, QWebEnginePage::Cut,
                            QWebEnginePage::Copy, QWebEnginePage::Paste,
                            QWebEnginePage::PasteAndMatchStyle, QWebEnginePage::SelectAll}) {
            kept.append(m_page->action(action));
        }
        if (!FIsShowMenu) {
            kept.append(m_page->action(QWebEnginePage::Reload));
        }
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator() && !kept.contains(action)) {
                menu->removeAction(action);
            }
        }
    }
    // Separators left at the ends or doubled by the removals are tidied.
    QAction* previous = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() && (!previous || previous->isSeparator())) {
            menu->removeAction(action);
            continue;
        }
        previous = action;
    }
    if (previous && previous->isSeparator()) {
        menu->removeAction(previous);
    }
    if (FIsShowMenu) {
        menu->addSeparator();
        QAction* reload = menu->addAction(QStringLiteral("重新加载"));
        reload->setData(static_cast<int>(MENU_ID_RELOAD));
        connect(reload, &QAction::triggered, this, [this] {
            if (m_page) {
                m_page->triggerAction(QWebEnginePage::Reload);
            }
        });
        QAction* snapshot = menu->addAction(QStringLiteral("拷贝界面"));
        snapshot->setData(static_cast<int>(MENU_ID_SNAPSHOT));
        connect(snapshot, &QAction::triggered, this, [this] {
            QCoreApplication::postEvent(this, new WindowEvent(WM_BROWSER_SNAPSHOT));
        });
        QAction* inspect = menu->addAction(QStringLiteral("检查元素"));
        inspect->setData(static_cast<int>(MENU_ID_INSPECT));
        connect(inspect, &QAction::triggered, this, [this, viewPos] {
            const quint32 w = (static_cast<quint32>(viewPos.x() & 0xFFFF) << 16) |
                              static_cast<quint32>(viewPos.y() & 0xFFFF);
            QCoreApplication::postEvent(this, new WindowEvent(WM_BROWSER_SHOWDEVTOOLS, w));
        });
    }
    return menu;
}

QWidget* BrowserWindow::devToolsArea() const {
    return m_devToolsView;
}

bool BrowserWindow::devToolsShown() const {
    return m_devToolsView && !m_devToolsView->isHidden();
}

void BrowserWindow::OpenDevTools(QPoint point) {
    if (!m_page || !m_view) {
        return;
    }
    const bool wasShown = devToolsShown();
    const QSize toolsSize = wasShown ? m_devToolsView->size() : QSize();
    if (!m_devToolsView) {
        m_devToolsView = new QWebEngineView(splDevTools);
        m_devToolsView->setObjectName(QStringLiteral("m_devToolsView"));
        m_devToolsView->setPage(new QWebEnginePage(m_profile.get(), m_devToolsView));
        splDevTools->addWidget(m_devToolsView);
    }
    splDevTools->setOrientation(FDevToolHShow ? Qt::Horizontal : Qt::Vertical);
    m_devToolsView->show();
    const int total = FDevToolHShow ? pnl_Client->width() : pnl_Client->height();
    int tools = total / 4;
    if (wasShown && !toolsSize.isEmpty()) {
        tools = FDevToolHShow ? toolsSize.width() : toolsSize.height();
    }
    splDevTools->setSizes({std::max(total - tools, 0), tools});
    m_page->setDevToolsPage(m_devToolsView->page());
    if (!point.isNull()) {
        m_page->triggerAction(QWebEnginePage::InspectElement);
    }
    emit devToolsToggled(true);
}

void BrowserWindow::HideDevTools() {
    if (!m_devToolsView) {
        return;
    }
    if (m_page) {
        m_page->setDevToolsPage(nullptr);
    }
    // Gone with its size, so that the next opening starts again from a quarter.
    m_devToolsView->hide();
    m_devToolsView->deleteLater();
    m_devToolsView = nullptr;
    emit devToolsToggled(false);
}

void BrowserWindow::TakeSnapshot() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    dialog.setNameFilter(QStringLiteral("位图文件(*.bmp)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().value(0).isEmpty() ||
        !m_view) {
        return;
    }
    m_view->grab().save(dialog.selectedFiles().value(0), "BMP");
}

void BrowserWindow::executeScript(const QString& script) {
    if (m_page) {
        m_page->runJavaScript(script);
    }
}

void BrowserWindow::closeEvent(QCloseEvent* event) {
    if (FCanClose) {
        event->accept();
        return;
    }
    event->ignore();
    if (!FClosing) {
        FClosing = true;
        closeBrowser();
    }
}

void BrowserWindow::closeBrowser() {
    if (!m_page) {
        // No browser yet: nothing for the engine to close.
        FCanClose = true;
        postCloseRequest(this);
        return;
    }
    QCoreApplication::postEvent(this, new WindowEvent(WM_BROWSER_DESTROYPARENT));
}

void BrowserWindow::destroyParent() {
    // The browser goes first (no unload prompts), then the window may close.
    delete m_devToolsView;
    m_devToolsView = nullptr;
    delete m_view;
    m_view = nullptr;
    m_page = nullptr;
    FCanClose = true;
    postCloseRequest(this);
}

}  // namespace kavrin
