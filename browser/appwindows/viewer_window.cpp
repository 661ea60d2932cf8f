/*
 * Runs a document viewer whose header list switches between documents. Opening the list notes the
 * current line in DocList, and closing it lets DocList decide whether to do nothing, load at once
 * or ask the dashboard page first. In the last case the question goes out through MainWindow and
 * the answer returns to applyFileUrl, found by the key under which this window is registered. The
 * list stays disabled from question to answer.
 */
#include "browser/appwindows/viewer_window.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "browser/app/browser_app.h"
#include "browser/appwindows/caption_bar.h"
#include "browser/appwindows/main_window.h"
#include "browser/appwindows/properties_dialog.h"
#include "core/system/system_info.h"
#include "core/text/md5_hex.h"
#include "core/text/result.h"

namespace kavrin {

namespace {
constexpr int kHeaderHeight = 48;
constexpr int kListLeft = 104;
constexpr int kListRightGap = 166;
}  // namespace

void DocListBox::showPopup() {
    // Sent before the popup opens, while the current index is still that of the document on show;
    // DocList needs this starting point to judge the later choice.
    emit droppedDown();
    QComboBox::showPopup();
}

void DocListBox::hidePopup() {
    QComboBox::hidePopup();
    // The list closes before it takes the chosen line (by mouse and by Enter alike): tell it
    // once the choice has been applied.
    QMetaObject::invokeMethod(this, &DocListBox::closedUp, Qt::QueuedConnection);
}

// The key is the MD5 of a fresh GUID, so each viewer gets its own. m_list is built from m_keyId,
// so m_keyId must stay declared before it in the class.
ViewerWindow::ViewerWindow(BrowserApp& app, QWidget* parent)
    : BrowserWindow(app, parent),
      m_keyId(QString::fromStdString(md5Hex(newGuidText()))),
      m_list(m_keyId.toStdString()) {
    setWindowFlag(Qt::FramelessWindowHint, true);
    setWindowTitle(QStringLiteral("正在初始化..."));
    resize(1010, 680);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    setBrowserMargins(QMargins(1, kHeaderHeight, 1, 1));
    setFollowsPageTitle(true);

    m_caption = new CaptionBar(this, Glyph::Info, kHeaderHeight);
    m_caption->startMaximised();
    connect(m_caption, &CaptionBar::extraClicked, this, &ViewerWindow::showProperties);
    // The gear pair has no action and lets the mouse through to the header.
    m_gearPicture = new CaptionPicture(Picture::Extra, Glyph::Gear, false, this);
    m_gearPicture->setObjectName(QStringLiteral("img_config"));
    m_gearHoverPicture = new CaptionPicture(Picture::ExtraHover, Glyph::Gear, true, this);
    m_gearHoverPicture->setObjectName(QStringLiteral("img_config2"));
    m_gearHoverPicture->setToolTip(QStringLiteral("配置"));
    for (CaptionPicture* p : {m_gearPicture, m_gearHoverPicture}) {
        p->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    m_gearHoverPicture->hide();

    m_listBox = new DocListBox(this);
    m_listBox->setObjectName(QStringLiteral("cbb_List"));
    m_listBox->setEditable(false);
    connect(m_listBox, &DocListBox::droppedDown, this, &ViewerWindow::onListDroppedDown);
    connect(m_listBox, &DocListBox::closedUp, this, &ViewerWindow::onListClosedUp);
    // layoutHeader() uses the caption, both gear pictures and the list, so its first call has to
    // wait until they all exist.
    layoutHeader();

    // Registered last, so that the window can be found by its key only once it is fully built.
    m_app.windows().addViewer(m_keyId, this);
}

ViewerWindow::~ViewerWindow() {
    // The list hides itself while the base window goes: this window is no longer there to hear.
    m_listBox->disconnect(this);
    // Takes the key out of the registry, so that an answer arriving late is not handed to a
    // destroyed window.
    m_app.windows().removeViewer(m_keyId);
}

// Replaces the document list. When DocList gives no address, the box is left empty and the
// window's address unchanged. Returns this window so that calls can be chained.
ViewerWindow* ViewerWindow::setListData(const Json& data) {
    const auto url = m_list.setListData(data);
    m_listBox->clear();
    if (!url) {
        return this;
    }
    setUrl(QString::fromStdString(*url));
    for (const std::string& line : m_list.lines()) {
        m_listBox->addItem(QString::fromStdString(line));
    }
    // Selecting a line in code opens no popup, so neither list signal fires and no document switch
    // starts.
    m_listBox->setCurrentIndex(m_list.selectedLine());
    return this;
}

void ViewerWindow::onListDroppedDown() {
    m_list.dropDown(m_listBox->currentIndex());
}

// Second half of a switch begun in onListDroppedDown(). It runs from the queued closedUp signal,
// so currentIndex() is already the line the user chose.
void ViewerWindow::onListClosedUp() {
    const DocList::Switch next = m_list.closeUp(m_listBox->currentIndex());
    switch (next.kind) {
        case DocList::Switch::Nothing:
            break;
        case DocList::Switch::AskPage:
            // The page resolves the entry first: nothing is loaded until it answers.
            keepUrl(QString::fromStdString(next.entry.value("url", std::string())));
            // Blocks another choice while the page works on this one; applyFileUrl() enables the
            // list again.
            m_listBox->setEnabled(false);
            if (auto* main = qobject_cast<MainWindow*>(m_app.windows().mainWindow())) {
                main->getFileUrl(next.entry);
            }
            break;
        case DocList::Switch::LoadNow:
            m_listBox->setEnabled(true);
            loadUrl(QString::fromStdString(next.url));
            break;
    }
}

// Finishes a switch that had to ask the page: DocList takes in the answer and gives the address to
// load.
void ViewerWindow::applyFileUrl(const Json& entry) {
    const std::string url = m_list.afterGetFileUrl(entry);
    m_listBox->setEnabled(true);
    loadUrl(QString::fromStdString(url));
}

void ViewerWindow::showProperties() {
    m_app.propertiesDialog().showEntry(m_list.currentEntry());
}

void ViewerWindow::layoutHeader() {
    m_caption->layout();
    const int configLeft = pictureLeft(Picture::Extra, width()) - kPictureWidth;
    m_gearPicture->move(configLeft, kPictureTop);
    m_gearHoverPicture->move(configLeft, kPictureTop);
    // The list fills the space between two fixed margins: a width of 1010 gives 1010 - 166 - 104 =
    // 740 pixels. Below 270 the result would be negative, so it is held at 0.
    m_listBox->setGeometry(kListLeft, 2, std::max(0, width() - kListRightGap - kListLeft), 20);
    m_listBox->raise();
}

void ViewerWindow::resizeEvent(QResizeEvent* event) {
    BrowserWindow::resizeEvent(event);
    layoutHeader();
}

// The request is checked before any window is made, so a refused one leaves no viewer behind. The
// list data goes in before the window is shown.
void openDocBrowser(BrowserApp& app, const Json& request) {
    if (const Status usable = checkDocRequest(request); !usable) {
        throw OperationError(usable.error());
    }
    auto* viewer = new ViewerWindow(app);
    viewer->setListData(request)->showMaximized();
}

}  // namespace kavrin
