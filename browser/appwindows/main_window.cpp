#include "browser/appwindows/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWebEnginePage>

#include "browser/appwindows/caption_bar.h"
#include "browser/appwindows/file_url_receiver.h"
#include "browser/appwindows/settings_dialog.h"
#include "browser/windows/kavrin_page.h"
#include "browser/windows/window_registry.h"
#include "core/api/page_api.h"
#include "core/settings/start_address.h"
#include "core/system/command_line.h"

namespace kavrin {

namespace {
constexpr int kCaptionHeight = 24;
}

MainWindow::MainWindow(const CommandLine& options, PageApi& api, bool isDebug, QWidget* parent)
    : BrowserWindow(parent), m_api(api) {
    setWindowFlag(Qt::FramelessWindowHint, true);
    setWindowTitle(QString::fromUtf8(kMainCaption));
    setMinimumSize(1000, 700);
    resize(1100, 750);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    setErrorPanelEnabled(false);
    setBrowserMargins(QMargins(1, kCaptionHeight, 1, 1));
    m_caption = new CaptionBar(this, Glyph::Gear, kCaptionHeight);
    connect(m_caption, &CaptionBar::extraClicked, this, &MainWindow::openSettings);

    const StartAddress start = getStartUrl(options, isDebug, m_api.store());
    setUrl(QString::fromStdString(start.url));
}

MainWindow::~MainWindow() = default;

void MainWindow::openSettings() {
    SettingsDialog dialog(*this);
    dialog.exec();
}

void MainWindow::loadDashboard(const QString& url) {
    m_api.dashboard().set(Origin::fromUrl(url.toStdString()));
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
    const QPointer<BrowserWindow> viewer = m_viewers.value(QString::fromStdString(*form));
    if (auto* receiver = dynamic_cast<FileUrlReceiver*>(viewer.data())) {
        receiver->applyFileUrl(entry);
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Every other browser window closes first; the last one to go asks this window again.
    if (windowRegistry().count() > 0) {
        event->ignore();
        windowRegistry().closeAll();
        return;
    }
    event->accept();
}

}  // namespace kavrin
