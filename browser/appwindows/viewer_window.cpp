#include "browser/appwindows/viewer_window.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include "browser/appwindows/caption_bar.h"
#include "browser/appwindows/main_window.h"
#include "browser/appwindows/properties_dialog.h"
#include "browser/windows/window_registry.h"
#include "core/system/system_info.h"
#include "core/text/md5_hex.h"

namespace kavrin {

namespace {
constexpr int FHeaderMargin = 48;
constexpr int kListLeft = 104;
constexpr int kListRightGap = 166;

MainWindow* mainForm() {
    return qobject_cast<MainWindow*>(windowRegistry().mainForm());
}
}  // namespace

void DocListBox::showPopup() {
    emit droppedDown();
    QComboBox::showPopup();
}

void DocListBox::hidePopup() {
    QComboBox::hidePopup();
    // The list closes before it takes the chosen line (by mouse and by Enter alike): tell it
    // once the choice has been applied.
    QMetaObject::invokeMethod(this, &DocListBox::closedUp, Qt::QueuedConnection);
}

ViewerWindow::ViewerWindow(QWidget* parent)
    : BrowserWindow(parent),
      FKeyID(QString::fromStdString(md5Hex(newGuidText()))),
      m_list(FKeyID.toStdString()) {
    setWindowFlag(Qt::FramelessWindowHint, true);
    setWindowTitle(QStringLiteral("正在初始化..."));
    resize(1010, 680);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }
    setBrowserMargins(QMargins(1, FHeaderMargin, 1, 1));
    setIsShowTitle(true);

    m_caption = new CaptionBar(this, Glyph::Info, FHeaderMargin);
    m_caption->startMaximised();
    connect(m_caption, &CaptionBar::extraClicked, this, &ViewerWindow::img_extra2Click);
    // The gear pair has no action and lets the mouse through to the header.
    img_config = new CaptionPicture(Picture::img_extra, Glyph::Gear, false, this);
    img_config->setObjectName(QStringLiteral("img_config"));
    img_config2 = new CaptionPicture(Picture::img_extra2, Glyph::Gear, true, this);
    img_config2->setObjectName(QStringLiteral("img_config2"));
    img_config2->setToolTip(QStringLiteral("配置"));
    for (CaptionPicture* p : {img_config, img_config2}) {
        p->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    }
    img_config2->hide();

    cbb_List = new DocListBox(this);
    cbb_List->setObjectName(QStringLiteral("cbb_List"));
    cbb_List->setEditable(false);
    connect(cbb_List, &DocListBox::droppedDown, this, &ViewerWindow::cbb_ListDropDown);
    connect(cbb_List, &DocListBox::closedUp, this, &ViewerWindow::cbb_ListCloseUp);
    layoutHeader();

    if (MainWindow* main = mainForm()) {
        main->getBrowserForms().insert(FKeyID, this);
    }
}

ViewerWindow::~ViewerWindow() {
    // The list hides itself while the base window goes: this window is no longer there to hear.
    cbb_List->disconnect(this);
    if (MainWindow* main = mainForm()) {
        main->getBrowserForms().remove(FKeyID);
    }
}

ViewerWindow* ViewerWindow::setListData(const Json& data) {
    const auto url = m_list.setListData(data);
    cbb_List->clear();
    if (!url) {
        return this;
    }
    setURL(QString::fromStdString(*url));
    for (const std::string& line : m_list.lines()) {
        cbb_List->addItem(QString::fromStdString(line));
    }
    cbb_List->setCurrentIndex(m_list.selectedLine());
    return this;
}

void ViewerWindow::showMax() {
    showMaximized();
}

void ViewerWindow::cbb_ListDropDown() {
    m_list.dropDown(cbb_List->currentIndex());
}

void ViewerWindow::cbb_ListCloseUp() {
    const DocList::Switch next = m_list.closeUp(cbb_List->currentIndex());
    switch (next.kind) {
        case DocList::Switch::Nothing:
            break;
        case DocList::Switch::AskPage:
            // The page resolves the entry first: nothing is loaded until it answers.
            keepURL(QString::fromStdString(next.entry.value("url", std::string())));
            cbb_List->setEnabled(false);
            if (MainWindow* main = mainForm()) {
                main->getFileUrl(next.entry);
            }
            break;
        case DocList::Switch::LoadNow:
            cbb_List->setEnabled(true);
            loadURL(QString::fromStdString(next.url));
            break;
    }
}

void ViewerWindow::AfterGetFileUrl(const Json& entry) {
    const std::string url = m_list.afterGetFileUrl(entry);
    cbb_List->setEnabled(true);
    loadURL(QString::fromStdString(url));
}

void ViewerWindow::img_extra2Click() {
    PropertiesDialog::instance()->showByData(m_list.currentEntry());
}

void ViewerWindow::layoutHeader() {
    m_caption->layout();
    const int configLeft = pictureLeft(Picture::img_extra, width()) - kPictureWidth;
    img_config->move(configLeft, kPictureTop);
    img_config2->move(configLeft, kPictureTop);
    cbb_List->setGeometry(kListLeft, 2, std::max(0, width() - kListRightGap - kListLeft), 20);
    cbb_List->raise();
}

void ViewerWindow::resizeEvent(QResizeEvent* event) {
    BrowserWindow::resizeEvent(event);
    layoutHeader();
}

void openDocBrowser(const Json& request) {
    if (const auto problem = checkDocRequest(request)) {
        throw BridgeError(*problem);
    }
    auto* viewer = new ViewerWindow();
    viewer->setListData(request)->showMax();
}

}  // namespace kavrin
