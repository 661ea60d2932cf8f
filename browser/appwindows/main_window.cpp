/*
 * Runs the borderless main window and passes file-address questions between viewer windows and the
 * dashboard page. getFileUrl sends an entry into the page as a script call; the answer comes back
 * through afterGetFileUrl, which uses the entry's "_form" text to find the viewer that asked. The
 * settings dialog leads back here through loadDashboard, which changes the dashboard origin and
 * the page together. Closing is refused while other browser windows are still registered.
 */
#include "browser/appwindows/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWebEnginePage>

#include "browser/app/browser_app.h"
#include "browser/appwindows/caption_bar.h"
#include "browser/appwindows/file_url_receiver.h"
#include "browser/appwindows/settings_dialog.h"
#include "browser/windows/kavrin_page.h"
#include "core/api/page_api.h"
#include "core/settings/start_address.h"

namespace kavrin {

namespace {
constexpr int kCaptionHeight = 24;
}

MainWindow::MainWindow(BrowserApp& app, const StartAddress& start, QWidget* parent)
    : BrowserWindow(app, parent) {
    setWindowFlag(Qt::FramelessWindowHint, true);
    setWindowTitle(QString::fromUtf8(kMainCaption));
    setMinimumSize(1000, 700);
    resize(1100, 750);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // move() takes the top-left corner, so half the window size is taken off the screen
        // centre: with 1920x1040 available, (959,519) minus (549,374) gives (410,145).
        move(screen->availableGeometry().center() - rect().center());
    }
    setErrorPanelEnabled(false);
    setBrowserMargins(QMargins(1, kCaptionHeight, 1, 1));
    m_caption = new CaptionBar(this, Glyph::Gear, kCaptionHeight);
    connect(m_caption, &CaptionBar::extraClicked, this, &MainWindow::openSettings);

    setUrl(QString::fromStdString(start.url));
}

MainWindow::~MainWindow() = default;

PageApi& MainWindow::pageApi() const {
    return m_app.api();
}

void MainWindow::openSettings() {
    SettingsDialog dialog(*this);
    dialog.exec();
}

void MainWindow::loadDashboard(const QString& url) {
    // The origin is set before the load starts, so code that reads it during the navigation
    // already sees the new dashboard.
    m_app.api().dashboard().set(Origin::fromUrl(url.toStdString()));
    if (page()) {
        page()->load(QUrl(url));
    }
}

void MainWindow::getFileUrl(const Json& entry) {
    executeScript(QStringLiteral("$hxMsgTool.getFileUrl(%1);")
                      .arg(QString::fromStdString(toJsonText(entry))));
}

void MainWindow::afterGetFileUrl(const Json& entry) {
    if (!entry.is_object()) {
        return;
    }
    const auto form = entry.find("_form");
    if (form == entry.end() || !form->is_string()) {
        return;
    }
    BrowserWindow* viewer = m_app.windows().viewer(QString::fromStdString(*form));
    // A null viewer also fails the cast, so an answer for an unknown key, or for a window that
    // takes no file addresses, is dropped silently.
    if (auto* receiver = dynamic_cast<FileUrlReceiver*>(viewer)) {
        receiver->applyFileUrl(entry);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Every other browser window closes first; the last one to go asks this window again.
    if (m_app.windows().count() > 0) {
        event->ignore();
        m_app.windows().closeAll();
        return;
    }
    event->accept();
}

}  // namespace kavrin
