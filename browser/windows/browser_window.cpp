/*
 * Carries a top-level window with one embedded browser from its first show to its deletion. The
 * first show creates the profile, view and page; a queued step then enters the window in the
 * registry, and until that step has run a new address is stored without being loaded. Page signals
 * are passed on to the load panel, the popup routing, the full-screen helper and the registry.
 * Closing refuses the first attempt, deletes tools and view from the event loop and accepts the
 * second attempt. m_page, m_registered, m_closing and m_canClose together tell which stage the
 * window has reached.
 */
#include "browser/windows/browser_window.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "browser/app/browser_app.h"
#include "browser/windows/context_menu_builder.h"
#include "browser/windows/full_screen_mode.h"
#include "browser/windows/kavrin_page.h"
#include "browser/windows/load_panel_controller.h"
#include "browser/windows/popup_routing.h"
#include "browser/windows/window_profile.h"
#include "core/api/page_api.h"

namespace kavrin {

namespace {

// The browser view: hands its context menu to the window.
class KavrinView : public QWebEngineView {
public:
    KavrinView(BrowserWindow* window, QWidget* parent) : QWebEngineView(parent), m_window(window) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = m_window->createContextMenu(event->pos());
        // popup() returns at once, so the menu has to free itself when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose, true);
        menu->popup(event->globalPos());
    }

private:
    BrowserWindow* m_window;
};

// The window's address is its key, so the entry must leave the registry before the object is gone
// and the address can be reused.
quintptr registryKey(const BrowserWindow* window) {
    return reinterpret_cast<quintptr>(window);
}

}  // namespace

BrowserWindow::BrowserWindow(BrowserApp& app, QWidget* parent)
    : QWidget(parent, Qt::Window), m_app(app) {
    // Qt deletes the window after an accepted close, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowTitle(QStringLiteral("cefBaseForm"));
    QFont font(QStringLiteral("SimSun"));
    font.setPointSize(9);
    setFont(font);
    resize(984, 538);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centres the window: for 984x538 rect().center() is (491, 268), so on an available area
        // of 1920x1040 at the origin, with its centre at (959, 519), the window moves to (468,
        // 251).
        move(screen->availableGeometry().center() - rect().center());
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_viewPanel = new QWidget(this);
    m_viewPanel->setObjectName(QStringLiteral("pnl_cefView"));
    outer->addWidget(m_viewPanel);

    m_clientPanel = new QWidget(m_viewPanel);
    m_clientPanel->setObjectName(QStringLiteral("pnl_Client"));
    m_devTools = new DevToolsDock(m_clientPanel, this);
    m_fullScreen = new FullScreenMode(this);
    // Leaving goes through the page: its action brings a full-screen request with toggleOn()
    // false, and onFullScreenRequested then calls leave(). Page and window stay in step that way.
    connect(m_fullScreen, &FullScreenMode::exitRequested, this, [this] {
        if (m_page) {
            m_page->triggerAction(QWebEnginePage::ExitFullScreen);
        }
    });
    connect(m_devTools, &DevToolsDock::toggled, this, &BrowserWindow::devToolsToggled);

    m_loadPanel = new LoadPanelController(this, m_viewPanel, m_clientPanel);
    // The window tells about a load from the event loop, with its address as it is then.
    connect(
        m_loadPanel, &LoadPanelController::loadStarted, this, [this] { emit loadStarted(m_url); },
        Qt::QueuedConnection);
    connect(
        m_loadPanel, &LoadPanelController::loadFinished, this, [this] { emit loadFinished(m_url); },
        Qt::QueuedConnection);
    connect(
        m_loadPanel, &LoadPanelController::loadFailed, this, [this] { emit loadFailed(m_url); },
        Qt::QueuedConnection);
    connect(m_loadPanel, &LoadPanelController::loadRequested, this, [this](const QUrl& url) {
        if (m_page) {
            m_page->load(url);
        }
    });

    // The command line gives just the starting value; setOwnMenuEntries can change it for this
    // window.
    m_ownMenuEntries = m_app.options().isShowMenu;
}

BrowserWindow::~BrowserWindow() {
    // A window closed before registerBrowser ran has no entry to remove.
    if (m_registered) {
        m_app.windows().remove(registryKey(this));
    }
    // Pages go before the profile they belong to.
    m_devTools->destroyTools();
    // Null after destroyBrowser, where this does nothing; it matters for a window deleted without
    // the close handshake.
    delete m_view;
}

KavrinPage* BrowserWindow::page() const {
    return m_page.data();
}

bool BrowserWindow::browserExists() const {
    return !m_page.isNull();
}

void BrowserWindow::setUrl(const QString& url) {
    if (url == m_url) {
        return;
    }
    loadUrl(url);
}

void BrowserWindow::loadUrl(const QString& url) {
    m_url = url;
    // Before registration the address is just kept, and registerBrowser loads it if loadsOwnUrl()
    // agrees. Loading here as well would start the first load twice.
    if (m_page && m_registered) {
        m_page->load(QUrl(m_url));
    }
}

void BrowserWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events can come again, for instance after hiding. m_page prevents a second browser, and
    // the two flags keep a closing window from getting a new one.
    if (!m_page && !m_closing && !m_canClose) {
        createBrowser();
    }
}

void BrowserWindow::createBrowser() {
    // The page gets a raw profile pointer, so the member's shared ownership has to last longer
    // than the page.
    m_profile = createWindowProfile(m_app.pageServices());
    attachPage(new KavrinPage(m_app, m_profile.get()));
    registerBrowserLater();
}

void BrowserWindow::attachPage(KavrinPage* page) {
    m_view = new KavrinView(this, m_devTools->splitter());
    m_view->setObjectName(QStringLiteral("m_view"));
    m_devTools->splitter()->insertWidget(0, m_view);
    // With the view as parent, deleting m_view deletes the page too, and the QPointer in m_page
    // turns null by itself.
    page->setParent(m_view);
    m_view->setPage(page);
    m_page = page;
    m_devTools->setBrowserView(m_view);

    connect(page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        m_loadPanel->pageLoadingChanged(info, m_url);
    });
    connect(page, &QWebEnginePage::urlChanged, m_loadPanel, &LoadPanelController::pageUrlChanged);
    connect(page, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        // Tested at each title change, so switching the option on takes effect with the next
        // title, not the current one.
        if (m_followsPageTitle) {
            setWindowTitle(title);
        }
    });
    connect(page, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) {
                routeNewWindowRequest(m_app, request, m_profile);
            });
    connect(page, &KavrinPage::mainFrameNameChanged, this, [this](const QString& name) {
        m_app.windows().setMainFrameName(registryKey(this), name);
    });
    connect(page, &KavrinPage::foreignAddressRefused, this,
            [this](const QUrl& url) { openPlainWindow(m_app, url.toString())->show(); });
    connect(page, &QWebEnginePage::fullScreenRequested, this,
            &BrowserWindow::onFullScreenRequested);
    // A page that closes itself takes the same two-pass close as the user.
    connect(page, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            &BrowserWindow::onRenderProcessTerminated);
    if (recoversByItself()) {
        m_loadPanel->enableRecovery();
    }
}

void BrowserWindow::registerBrowserLater() {
    QMetaObject::invokeMethod(this, &BrowserWindow::registerBrowser, Qt::QueuedConnection);
}

void BrowserWindow::registerBrowser() {
    // The browser may have gone while the call was queued, and a second call must not register the
    // window twice.
    if (!m_page || m_registered) {
        return;
    }
    m_app.windows().add(registryKey(this), this);
    // Set before the signal below, so a slot on browserCreated can call loadUrl and have the page
    // load at once.
    m_registered = true;
    if (loadsOwnUrl()) {
        m_page->load(QUrl(m_url));
    }
    emit browserCreated();
}

void BrowserWindow::onFullScreenRequested(QWebEngineFullScreenRequest request) {
    request.accept();
    request.toggleOn() ? m_fullScreen->enter() : m_fullScreen->leave();
}

void BrowserWindow::onRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status,
                                              int exitCode) {
    // A normal exit, or one during closing, is expected and must not reach the panel as a failure.
    if (status == QWebEnginePage::NormalTerminationStatus || m_closing || m_canClose) {
        return;
    }
    m_loadPanel->renderProcessDied(status, exitCode, m_url);
}

void BrowserWindow::setErrorPanelEnabled(bool enabled) {
    m_loadPanel->setErrorPanelEnabled(enabled);
}

void BrowserWindow::setBrowserMargins(const QMargins& margins) {
    layout()->setContentsMargins(margins);
}

bool BrowserWindow::isErrorPanelShown() const {
    return m_loadPanel->isErrorPanelShown();
}

QString BrowserWindow::errorPanelText() const {
    return m_loadPanel->errorPanelText();
}

bool BrowserWindow::isDevToolsShown() const {
    return m_devTools->isShown();
}

bool BrowserWindow::isDevToolsOnRight() const {
    return m_devTools->isOnRight();
}

QWidget* BrowserWindow::devToolsArea() const {
    return m_devTools->toolsView();
}

void BrowserWindow::toggleDevTools(DevToolsDock::Side side) {
    m_devTools->toggle(side);
}

QMenu* BrowserWindow::createContextMenu(const QPoint& viewPos) {
    ContextMenuActions actions;
    actions.reload = [this] {
        if (m_page) {
            m_page->triggerAction(QWebEnginePage::Reload);
        }
    };
    actions.snapshot = [this] {
        // Queued, so that the modal file dialog with its own event loop does not run inside the
        // menu's handling.
        QMetaObject::invokeMethod(this, &BrowserWindow::takeSnapshot, Qt::QueuedConnection);
    };
    actions.inspect = [this, viewPos] { m_devTools->inspect(viewPos); };
    return buildContextMenu(m_view, m_page.data(), m_ownMenuEntries, actions, this);
}

void BrowserWindow::takeSnapshot() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    dialog.setNameFilter(QStringLiteral("位图文件(*.bmp)"));
    // exec() runs an event loop in which the browser can be destroyed, hence the view is tested
    // after it. value(0) gives an empty string for an empty selection.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().value(0).isEmpty() ||
        !m_view) {
        return;
    }
    // Taken after the dialog, so the picture shows the page as it is once the file name has been
    // chosen.
    const QPixmap picture = m_view->grab();
    if (picture.isNull()) {
        return;  // a failed capture does nothing
    }
    const QString path = dialog.selectedFiles().value(0);
    QFile file(path);
    // The chain stops at the first failure. flush() brings out write errors here that buffering
    // could hold back until the file closes.
    if (!file.open(QIODevice::WriteOnly) || !picture.save(&file, "BMP") || !file.flush()) {
        // A file that cannot be written gets the toolkit's standard error box.
        const QString reason = file.errorString();
        // The reason is read beforehand because remove() can replace the file's error.
        file.remove();
        QMessageBox::critical(
            this, QString::fromUtf8(kApplicationTitle),
            QStringLiteral("无法创建文件“%1”。\n%2").arg(QDir::toNativeSeparators(path), reason));
    }
}

void BrowserWindow::executeScript(const QString& script) {
    // Without a browser the script is dropped, not kept for later.
    if (m_page) {
        m_page->runJavaScript(script);
    }
}

// Closing takes two passes: the first close is refused and closes the browser; once it has gone,
// the window closes itself again from the event loop, and that close is accepted.
void BrowserWindow::closeEvent(QCloseEvent* event) {
    if (m_canClose) {
        event->accept();
        return;
    }
    event->ignore();
    // Further attempts while the browser is going are refused too, but start no second teardown.
    if (!m_closing) {
        m_closing = true;
        closeBrowser();
    }
}

void BrowserWindow::closeBrowser() {
    if (!m_page) {
        // No browser yet: nothing for the engine to close.
        m_canClose = true;
        m_loadPanel->browserClosed();
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        return;
    }
    // Queued because the page itself may have asked for the close: deleting the view right here
    // would destroy the page inside its own signal.
    QMetaObject::invokeMethod(this, &BrowserWindow::destroyBrowser, Qt::QueuedConnection);
}

void BrowserWindow::destroyBrowser() {
    // The browser goes first (no unload prompts), then the window may close.
    m_devTools->destroyTools();
    delete m_view;
    // The destructor deletes m_view again, so it must not keep the old pointer.
    m_view = nullptr;
    m_page = nullptr;
    // Must be set before the queued close arrives: closeEvent would otherwise refuse it and, with
    // m_closing already set, start nothing further.
    m_canClose = true;
    m_loadPanel->browserClosed();
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

}  // namespace kavrin
