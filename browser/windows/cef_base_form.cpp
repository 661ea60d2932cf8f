/*
 * Runs a top-level browser window whose page signals, keys and menu entries are turned into events
 * that the window posts to itself and carries out in event(). The first show creates the browser;
 * a posted event then registers the window and loads FURL, the address asked for. CURL follows the
 * address the page reports, and load results are compared with it to choose between the browser
 * panel and the message panel. Closing takes two passes: the first deletes the browser from the
 * event loop, the second is accepted. m_registered, FClosing and FCanClose mark the stages, and
 * handlers test them because events can arrive late.
 */
#include "cef_base_form.h"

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

#include "cef_form_events.h"
#include "cef_forms_mgr.h"
#include "cef_popup_base_form.h"
#include "engine_setup.h"
#include "kavrin_page.h"
#include "popup_geometry.h"

namespace kavrin {

namespace {

// Code for a stopped load. chrmMainLoadError shows no error for it and brings the browser panel
// back.
constexpr int kAbortedError = -3;

// The browser view: hands its context menu to the window.
class KavrinView : public QWebEngineView {
public:
    KavrinView(TcefBaseForm* form, QWidget* parent) : QWebEngineView(parent), m_form(form) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* menu = m_form->createContextMenu(event->pos());
        // popup() does not wait for a choice, so the menu must delete itself on closing.
        menu->setAttribute(Qt::WA_DeleteOnClose, true);
        menu->popup(event->globalPos());
    }

private:
    TcefBaseForm* m_form;
};

// Addresses as the engine reports them compare without letter case, and an address with
// only the root path equals the same address without it.
bool sameAddress(QString a, QString b) {
    auto normal = [](QString s) {
        s = s.toLower();
        const QUrl url(s);
        if (url.path() == QLatin1String("/") && !url.hasQuery() && !url.hasFragment()) {
            // With a root path and neither query nor fragment, the slash is the last character, so
            // cutting one character removes just the slash.
            s.chop(1);
        }
        return s;
    };
    return normal(std::move(a)) == normal(std::move(b));
}

// A window of its own for an address: its own profile, no opener.
TcefBaseForm* openPlainWindow(const QString& url) {
    // Created without a parent: the window frees itself on closing, and the caller has to show it,
    // since the browser is created by the first show.
    auto* form = new TcefBaseForm();
    form->setURL(url);
    form->setIsShowTitle(true);
    return form;
}

}  // namespace

TcefBaseForm::TcefBaseForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    // An accepted close deletes the window, so it must be created with new and not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setWindowTitle(QStringLiteral("cefBaseForm"));
    QFont font(QStringLiteral("SimSun"));
    font.setPointSize(9);
    setFont(font);
    resize(984, 538);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Subtracting rect().center(), (491, 268) for 984x538, turns the screen's centre into the
        // window's top left corner.
        move(screen->availableGeometry().center() - rect().center());
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    pnl_cefView = new QWidget(this);
    pnl_cefView->setObjectName(QStringLiteral("pnl_cefView"));
    outer->addWidget(pnl_cefView);

    // Shows one of two panels at a time, the browser or the message; showPanel does the switching.
    m_panels = new QStackedLayout(pnl_cefView);
    m_panels->setContentsMargins(0, 0, 0, 0);
    pnl_Client = new QWidget(pnl_cefView);
    pnl_Client->setObjectName(QStringLiteral("pnl_Client"));
    auto* clientLayout = new QVBoxLayout(pnl_Client);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    splDevTools = new QSplitter(Qt::Horizontal, pnl_Client);
    splDevTools->setObjectName(QStringLiteral("splDevTools"));
    splDevTools->setHandleWidth(5);
    splDevTools->setChildrenCollapsible(false);
    // eventFilter gets the splitter's key events through this; without it F12 would not reach the
    // developer tools toggle.
    splDevTools->installEventFilter(this);
    clientLayout->addWidget(splDevTools);

    pnl_Error = new QLabel(QString::fromUtf8(kLoadingText), pnl_cefView);
    pnl_Error->setObjectName(QStringLiteral("pnl_Error"));
    pnl_Error->setAlignment(Qt::AlignCenter);
    pnl_Error->setWordWrap(true);
    pnl_Error->setStyleSheet(QStringLiteral("color: red;"));

    m_panels->addWidget(pnl_Client);
    m_panels->addWidget(pnl_Error);
    // The message panel is in front until a load ends or the panel is disabled.
    m_panels->setCurrentWidget(pnl_Error);

    // The global switch is just the starting value for this window.
    FIsShowMenu = gIsShowMenu;
}

TcefBaseForm::~TcefBaseForm() {
    // Windows closed before WM_CEF_AFTERCREATED was handled were not added, so there is nothing to
    // take out.
    if (m_registered) {
        FormsMgr().DelForm(reinterpret_cast<quintptr>(this));
    }
    // Pages go before the profile they belong to.
    delete cefWinDevTools;
    // destroyParent leaves both pointers null, which makes these deletes do nothing; they count
    // when the window is destroyed without the two-pass close.
    delete cefWinParent;
}

KavrinPage* TcefBaseForm::page() const {
    return m_page.data();
}

bool TcefBaseForm::browserExists() const {
    return !m_page.isNull();
}

void TcefBaseForm::setURL(const QString& url) {
    if (url == FURL) {
        return;
    }
    FURL = url;
    // Until WM_CEF_AFTERCREATED has been handled the address is just stored, and that handler
    // loads it. Loading here too would load it twice.
    if (m_page && m_registered) {
        m_page->load(QUrl(FURL));
    }
}

// Unlike setURL this also loads when the address has not changed, so it can fetch the same page
// again.
void TcefBaseForm::loadURL(const QString& url) {
    FURL = url;
    if (m_page && m_registered) {
        m_page->load(QUrl(FURL));
    }
}

void TcefBaseForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events repeat: entering full screen changes a window flag, which hides the window, and
    // then shows it again. m_page prevents a second browser there, and the flags prevent a new one
    // during closing.
    if (!m_page && !FClosing && !FCanClose) {
        createBrowser();
    }
}

void TcefBaseForm::createBrowser() {
    // The page holds a raw pointer to this profile, so m_profile has to keep it alive for as long
    // as the page exists.
    m_profile = createWindowProfile();
    attachPage(new KavrinPage(m_profile.get()));
    // Posted, so the show event is finished before the window is registered and the first load
    // starts.
    QCoreApplication::postEvent(this, new CefFormEvent(WM_CEF_AFTERCREATED));
}

void TcefBaseForm::attachPage(KavrinPage* page) {
    cefWinParent = new KavrinView(this, splDevTools);
    cefWinParent->setObjectName(QStringLiteral("cefWinParent"));
    splDevTools->insertWidget(0, cefWinParent);
    // The view owns the page from here on: deleting cefWinParent deletes both.
    page->setParent(cefWinParent);
    cefWinParent->setPage(page);
    m_page = page;

    connect(page, &QWebEnginePage::loadingChanged, this, &TcefBaseForm::chrmMainLoadingChanged);
    // When a load ends up at another address, CURL moves along, so the comparison in
    // chrmMainLoadEnd still matches.
    connect(page, &QWebEnginePage::urlChanged, this,
            [this](const QUrl& url) { CURL = url.toString(); });
    connect(page, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        if (FIsShowTitle) {
            setWindowTitle(title);
        }
    });
    connect(page, &QWebEnginePage::newWindowRequested, this, &TcefBaseForm::chrmMainBeforePopup);
    connect(page, &KavrinPage::mainFrameNameChanged, this, [this](const QString& name) {
        FormsMgr().setMainFrameName(reinterpret_cast<quintptr>(this), name);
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
                    // Changing a window flag hides the window in Qt, so both branches have to show
                    // it again afterwards.
                    setWindowFlag(Qt::FramelessWindowHint, true);
                    showMaximized();
                } else {
                    setWindowFlag(Qt::FramelessWindowHint, false);
                    showNormal();
                }
            });
    connect(page, &QWebEnginePage::windowCloseRequested, this, &QWidget::close);
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (status != QWebEnginePage::NormalTerminationStatus) {
                    // Passes the address CURL holds, or will be given when it is empty, so the
                    // comparison in chrmMainLoadError succeeds. As -1 is not kAbortedError either,
                    // the error panel appears.
                    chrmMainLoadError(-1, QStringLiteral("渲染进程已退出"),
                                      CURL.isEmpty() ? FURL : CURL);
                }
            });
}

bool TcefBaseForm::eventFilter(QObject* watched, QEvent* event) {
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
        // The focus may be on a widget inside the tools view rather than on the view itself, so
        // both are tested.
        const bool fromTools = cefWinDevTools && focus &&
                               (focus == cefWinDevTools || cefWinDevTools->isAncestorOf(focus));
        // Auto-repeat is swallowed, so holding F12 down toggles once, at the final release.
        if (fromTools || key->isAutoRepeat()) {
            return true;
        }
        // A page that takes the key down takes the whole key press.
        if (event->type() == QEvent::KeyPress) {
            // The release counts only after a press that came through here. If the page took the
            // press and just the release arrives, the flag is false and nothing is toggled.
            m_f12DownUnhandled = true;
        } else if (std::exchange(m_f12DownUnhandled, false)) {
            HandleKeyUp(key->modifiers().testFlag(Qt::ControlModifier));
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// F12 stands for the right side, Ctrl+F12 for the bottom. With the tools open on the right, F12
// hides them and Ctrl+F12 moves them to the bottom; with the tools closed, either key opens them
// on its own side.
void TcefBaseForm::HandleKeyUp(bool ctrlHeld) {
    const bool right = !ctrlHeld;
    if (devToolsShown() && right == FDevToolHShow) {
        QCoreApplication::postEvent(this, new CefFormEvent(WM_CEF_HIDEDEVTOOLS));
    } else {
        QCoreApplication::postEvent(this, new CefFormEvent(WM_CEF_SHOWDEVTOOLS, 0));
    }
    // Changed after the comparison above, which needs the old side, yet in time for OpenDevTools,
    // because the posted event is handled later.
    FDevToolHShow = right;
}

// Posted events run after the handler that posted them has returned, in the order of posting, and
// Qt drops them if the window is destroyed first.
bool TcefBaseForm::event(QEvent* event) {
    switch (static_cast<int>(event->type())) {
        case WM_CEF_AFTERCREATED:
            // The browser may have gone since the event was posted, and the window must not be
            // registered twice.
            if (m_page && !m_registered) {
                FormsMgr().AddForm(reinterpret_cast<quintptr>(this), this);
                // Set ahead of browserCreated, so that a slot calling setURL or loadURL already
                // gets a load.
                m_registered = true;
                if (loadsOwnUrl()) {
                    m_page->load(QUrl(FURL));
                }
                emit browserCreated();
            }
            return true;
        case WM_CEF_DESTROYPARENT:
            destroyParent();
            return true;
        case WM_CEF_SHOWDEVTOOLS: {
            // Undoes the packing of createContextMenu: the upper 16 bits are x, the lower 16 bits
            // y. The 0 sent by HandleKeyUp gives a null point, for which no element is inspected.
            const quint32 w = static_cast<CefFormEvent*>(event)->wParam();
            OpenDevTools(QPoint(static_cast<int>(w >> 16), static_cast<int>(w & 0xFFFF)));
            return true;
        }
        case WM_CEF_HIDEDEVTOOLS:
            HideDevTools();
            return true;
        case WM_CEF_SNAPSHOT:
            TakeSnapshot();
            return true;
        case WM_CEF_LOADSTART:
            // FURL is read when the event is handled, so an address set after the load began is
            // the one reported. The same holds for the end and error events.
            DoLoadStart(FURL);
            emit loadStarted(FURL);
            return true;
        case WM_CEF_LOADEND:
            DoLoadEnd(FURL);
            emit loadFinished(FURL);
            return true;
        case WM_CEF_LOADERROR:
            DoLoadError(FURL);
            emit loadFailed(FURL);
            return true;
        default:
            return QWidget::event(event);
    }
}

// These three steps are empty here; event() calls the matching one just before it emits the
// signal.
void TcefBaseForm::DoLoadError(const QString&) {}
void TcefBaseForm::DoLoadStart(const QString&) {}
void TcefBaseForm::DoLoadEnd(const QString&) {}

void TcefBaseForm::showPanel(QWidget* panel) {
    // With the message panel disabled, a request for either panel brings the browser to the front.
    m_panels->setCurrentWidget(m_errorPanelEnabled ? panel : pnl_Client);
}

void TcefBaseForm::setErrorPanelEnabled(bool enabled) {
    m_errorPanelEnabled = enabled;
    // Enabling does not switch panels by itself; the message panel returns with the next load or
    // error.
    if (!enabled) {
        m_panels->setCurrentWidget(pnl_Client);
    }
}

void TcefBaseForm::setBrowserMargins(const QMargins& margins) {
    layout()->setContentsMargins(margins);
}

bool TcefBaseForm::isErrorPanelShown() const {
    return m_panels->currentWidget() == pnl_Error;
}

QString TcefBaseForm::errorPanelText() const {
    return pnl_Error->text();
}

void TcefBaseForm::chrmMainLoadingChanged(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            // Set as the load starts, because the end or error that follows is accepted only for
            // the address in CURL.
            CURL = info.url().toString();
            chrmMainBeforeBrowse();
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            unsetCursor();
            chrmMainLoadEnd(info.url().toString());
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            unsetCursor();
            // A status such as 404 still comes with a page from the server, so it counts as a
            // finished load. A failure without such an answer, for instance an unreachable host,
            // goes to the error panel.
            if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
                chrmMainLoadEnd(info.url().toString());  // the server's page is shown
            } else {
                chrmMainLoadError(info.errorCode(), info.errorString(), info.url().toString());
            }
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            unsetCursor();
            // The stop is passed on with kAbortedError, which lifts the loading message without
            // showing an error.
            chrmMainLoadError(kAbortedError, QString(), info.url().toString());
            break;
    }
}

void TcefBaseForm::chrmMainBeforeBrowse() {
    // Once the browser is gone, a late start must not bring back the loading message and busy
    // cursor.
    if (FCanClose) {
        return;
    }
    setCursor(Qt::BusyCursor);
    // Every start clears the mark; left over from an earlier failure, it would make
    // chrmMainLoadEnd ignore a successful retry and leave the loading message in front.
    m_errorMark = false;
    pnl_Error->setText(QString::fromUtf8(kLoadingText));
    showPanel(pnl_Error);
    QCoreApplication::postEvent(this, new CefFormEvent(WM_CEF_LOADSTART));
}

void TcefBaseForm::chrmMainLoadEnd(const QString& url) {
    // An end for another address is ignored, and so is one that follows an error of the same load,
    // which would otherwise replace the error message with the browser panel.
    if (!sameAddress(url, CURL) || m_errorMark) {
        return;
    }
    showPanel(pnl_Client);
    QCoreApplication::postEvent(this, new CefFormEvent(WM_CEF_LOADEND));
}

void TcefBaseForm::chrmMainLoadError(int code, const QString& text, const QString& url) {
    // An error can come before the page has reported an address; the one asked for then takes its
    // place.
    if (CURL.isEmpty()) {
        CURL = FURL;
    }
    // An abort, or a failure of an address the window has already left, is no error of the current
    // page, so the browser is shown instead.
    if (sameAddress(url, CURL) && code != kAbortedError) {
        m_errorMark = true;
        // arg() with two values fills both places in one pass, so percent signs in an address,
        // such as "%20", are not taken for placeholders.
        pnl_Error->setText(QString::fromUtf8(kLoadErrorText).arg(text, url));
        showPanel(pnl_Error);
        QCoreApplication::postEvent(this, new CefFormEvent(WM_CEF_LOADERROR));
    } else {
        showPanel(pnl_Client);
    }
}

void TcefBaseForm::chrmMainBeforePopup(QWebEngineNewWindowRequest& request) {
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
                // The requested geometry is applied before the window is shown, so it appears in
                // its place at once.
                placeWindowByFeatures(
                    *form, PopupFeatures::fromRequestedGeometry(request.requestedGeometry()));
                form->show();
                break;
            }
            // The popup shares this window's profile, and the shared pointer keeps that profile
            // alive even if the opener closes first.
            auto* popup = new TcefPopupBaseForm(m_profile);
            popup->setURL(target);
            if (!popup->CreateClientHandler(request)) {
                // This popup has not been shown, so no close would ever free it.
                delete popup;
                break;
            }
            popup->page()->setOpenedByScript(true);
            popup->setIsShowTitle(true);
            popup->ApplyPopupFeatures();
            popup->show();
            // The request arrives by reference for the duration of the signal, so it is used here
            // directly and not from a posted event. It comes last, when the popup is set up and
            // visible.
            popup->openRequest(request);
            break;
        }
    }
}

QMenu* TcefBaseForm::createContextMenu(const QPoint& viewPos) {
    m_lastMenuPoint = viewPos;
    // The engine's own menu exists only for a context menu the page has asked for.
    QMenu* menu = cefWinParent && cefWinParent->lastContextMenuRequest()
                      ? cefWinParent->createStandardContextMenu()
                      : nullptr;
    // Without a request from the page the menu starts empty. If FIsShowMenu is off as well, it
    // stays empty.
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
            // The page hands out the same action objects that its standard menu contains, so
            // entries can be matched by pointer and not by their text.
            kept.append(m_page->action(action));
        }
        if (!FIsShowMenu) {
            kept.append(m_page->action(QWebEnginePage::Reload));
        }
        // actions() returns a copy of the list, so removing entries inside the loop does not
        // disturb it.
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator() && !kept.contains(action)) {
                menu->removeAction(action);
            }
        }
    }
    // Separators left at the ends or doubled by the removals are tidied.
    QAction* previous = nullptr;
    // Example: separator, Copy, separator, separator, Select all, separator. The first goes
    // because nothing precedes it, the fourth because it follows a separator; the last survives
    // the loop and is removed below, leaving Copy, separator, Select all.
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
        // In a menu with no entries this separator comes first, where Qt hides it by default.
        menu->addSeparator();
        QAction* reload = menu->addAction(QStringLiteral("重新加载"));
        reload->setData(static_cast<int>(MENU_ID_RELOAD));
        connect(reload, &QAction::triggered, this, [this] {
            // The browser may have gone while the menu was open.
            if (m_page) {
                m_page->triggerAction(QWebEnginePage::Reload);
            }
        });
        QAction* snapshot = menu->addAction(QStringLiteral("拷贝界面"));
        snapshot->setData(static_cast<int>(MENU_ID_SNAPSHOT));
        connect(snapshot, &QAction::triggered, this,
                [this] { QCoreApplication::postEvent(this, new CefFormEvent(WM_CEF_SNAPSHOT)); });
        QAction* inspect = menu->addAction(QStringLiteral("检查元素"));
        inspect->setData(static_cast<int>(MENU_ID_INSPECT));
        connect(inspect, &QAction::triggered, this, [this, viewPos] {
            // Packs the point into one 32-bit value, x in the upper half and y in the lower: (300,
            // 20) becomes 0x012C0014. The masks keep one coordinate from spilling into the other's
            // half.
            const quint32 w = (static_cast<quint32>(viewPos.x() & 0xFFFF) << 16) |
                              static_cast<quint32>(viewPos.y() & 0xFFFF);
            QCoreApplication::postEvent(this, new CefFormEvent(WM_CEF_SHOWDEVTOOLS, w));
        });
    }
    return menu;
}

QWidget* TcefBaseForm::devToolsArea() const {
    return cefWinDevTools;
}

bool TcefBaseForm::devToolsShown() const {
    return cefWinDevTools && !cefWinDevTools->isHidden();
}

void TcefBaseForm::OpenDevTools(QPoint point) {
    if (!m_page || !cefWinParent) {
        return;
    }
    // Read before the view is created or shown below, since afterwards the tools would count as
    // open in every case.
    const bool wasShown = devToolsShown();
    const QSize toolsSize = wasShown ? cefWinDevTools->size() : QSize();
    if (!cefWinDevTools) {
        cefWinDevTools = new QWebEngineView(splDevTools);
        cefWinDevTools->setObjectName(QStringLiteral("cefWinDevTools"));
        // The tools page uses the window's profile and belongs to its view, so it is deleted with
        // the view and before the profile.
        cefWinDevTools->setPage(new QWebEnginePage(m_profile.get(), cefWinDevTools));
        splDevTools->addWidget(cefWinDevTools);
    }
    // A horizontal splitter puts the tools to the right of the page, a vertical one below it.
    splDevTools->setOrientation(FDevToolHShow ? Qt::Horizontal : Qt::Vertical);
    cefWinDevTools->show();
    const int total = FDevToolHShow ? pnl_Client->width() : pnl_Client->height();
    // Newly opened tools get a quarter: with a client area 984 wide that is 246 for the tools and
    // 738 for the page.
    int tools = total / 4;
    // Inspecting another element while the tools are open keeps the size the user has given them.
    if (wasShown && !toolsSize.isEmpty()) {
        tools = FDevToolHShow ? toolsSize.width() : toolsSize.height();
    }
    splDevTools->setSizes({std::max(total - tools, 0), tools});
    // The tools page has to be attached before the inspect action below, which shows its element
    // there.
    m_page->setDevToolsPage(cefWinDevTools->page());
    if (!point.isNull()) {
        m_page->triggerAction(QWebEnginePage::InspectElement);
    }
    emit devToolsToggled(true);
}

void TcefBaseForm::HideDevTools() {
    if (!cefWinDevTools) {
        return;
    }
    // Detached first, so that the browser page does not keep using a tools page about to be
    // deleted.
    if (m_page) {
        m_page->setDevToolsPage(nullptr);
    }
    // Gone with its size, so that the next opening starts again from a quarter.
    cefWinDevTools->hide();
    // Deletion waits for the event loop, so the view is hidden first. Clearing the pointer at once
    // makes devToolsShown() false and lets the next opening create a new view.
    cefWinDevTools->deleteLater();
    cefWinDevTools = nullptr;
    emit devToolsToggled(false);
}

void TcefBaseForm::TakeSnapshot() {
    QFileDialog dialog(this);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    dialog.setNameFilter(QStringLiteral("位图文件(*.bmp *.BMP)"));
    // The dialog runs its own event loop, during which the browser can be destroyed; the view is
    // therefore tested after exec(). An empty selection gives an empty name and ends here too.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().value(0).isEmpty() ||
        !cefWinParent) {
        return;
    }
    // The view is captured after the dialog has closed, so the picture shows the page at that
    // moment.
    cefWinParent->grab().save(dialog.selectedFiles().value(0), "BMP");
}

void TcefBaseForm::executeScript(const QString& script) {
    // A script sent before the browser exists, or after it has gone, is dropped.
    if (m_page) {
        m_page->runJavaScript(script);
    }
}

// The first close is refused and starts the removal of the browser. When that is done FCanClose is
// set and a new close request is posted, which is accepted here and frees the window.
void TcefBaseForm::closeEvent(QCloseEvent* event) {
    if (FCanClose) {
        event->accept();
        return;
    }
    event->ignore();
    // Closing again while the browser is being removed is refused as well, but does not start the
    // removal twice.
    if (!FClosing) {
        FClosing = true;
        closeBrowser();
    }
}

void TcefBaseForm::closeBrowser() {
    if (!m_page) {
        // No browser yet: nothing for the engine to close.
        FCanClose = true;
        postCloseRequest(this);
        return;
    }
    // Posted because the close can come from the page's own windowCloseRequested signal; deleting
    // the view at this point would destroy the sender while it is still emitting.
    QCoreApplication::postEvent(this, new CefFormEvent(WM_CEF_DESTROYPARENT));
}

void TcefBaseForm::destroyParent() {
    // The browser goes first (no unload prompts), then the window may close.
    delete cefWinDevTools;
    // The destructor deletes both views again, so neither pointer may be left pointing at a
    // deleted object.
    cefWinDevTools = nullptr;
    delete cefWinParent;
    cefWinParent = nullptr;
    m_page = nullptr;
    // Has to be set before the close request is handled; otherwise closeEvent would refuse it and,
    // as FClosing is already set, the window would stay open.
    FCanClose = true;
    postCloseRequest(this);
}

}  // namespace kavrin
