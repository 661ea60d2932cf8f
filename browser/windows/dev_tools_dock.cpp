/*
 * Docks a developer tools view next to the browser view in a splitter that fills the client panel.
 * Keys reach it through an event filter on that splitter; an F12 release becomes toggle(), which
 * like inspect() queues its work, so no view is built or removed while the key event is still
 * being delivered. The side travels from toggle() to the queued open() in m_onRight. The tools
 * view exists from open() until close() or destroyTools(), and m_toolsView is null outside that
 * span.
 */
#include "browser/windows/dev_tools_dock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <algorithm>
#include <utility>

namespace kavrin {

DevToolsDock::DevToolsDock(QWidget* clientPanel, QObject* parent)
    : QObject(parent), m_clientPanel(clientPanel) {
    auto* layout = new QVBoxLayout(clientPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, clientPanel);
    m_splitter->setObjectName(QStringLiteral("splDevTools"));
    m_splitter->setHandleWidth(5);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->installEventFilter(this);
    layout->addWidget(m_splitter);
}

// Tests isHidden() rather than isVisible(), so open tools still count as shown while the whole
// window is hidden.
bool DevToolsDock::isShown() const {
    return m_toolsView && !m_toolsView->isHidden();
}

QWidget* DevToolsDock::toolsView() const {
    return m_toolsView;
}

bool DevToolsDock::eventFilter(QObject* watched, QEvent* event) {
    // A key the page does not take comes back from the engine to the view's parent. F12 from
    // the page's view toggles the tools; from the tools themselves it does nothing.
    if (watched == m_splitter &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F12) {
            return false;
        }
        const QWidget* focus = QApplication::focusWidget();
        const bool fromTools =
            m_toolsView && focus && (focus == m_toolsView || m_toolsView->isAncestorOf(focus));
        if (fromTools || key->isAutoRepeat()) {
            return true;
        }
        // A page that takes the key down takes the whole key press.
        if (event->type() == QEvent::KeyPress) {
            m_f12DownUnhandled = true;
        } else if (std::exchange(m_f12DownUnhandled, false)) {
            toggle(key->modifiers().testFlag(Qt::ControlModifier) ? Side::Bottom : Side::Right);
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// With the tools on the right, F12 matches m_onRight and closes them, while Ctrl+F12 differs and
// queues open(), which moves them below.
void DevToolsDock::toggle(Side side) {
    const bool right = side == Side::Right;
    if (isShown() && right == m_onRight) {
        QMetaObject::invokeMethod(this, &DevToolsDock::close, Qt::QueuedConnection);
    } else {
        QMetaObject::invokeMethod(
            this, [this] { open(QPoint()); }, Qt::QueuedConnection);
    }
    // The side counts from now on, also for an opening still on its way.
    m_onRight = right;
}

void DevToolsDock::inspect(const QPoint& viewPos) {
    QMetaObject::invokeMethod(
        this, [this, viewPos] { open(viewPos); }, Qt::QueuedConnection);
}

// A null inspectAt, as toggle() passes, opens the tools without inspecting an element.
void DevToolsDock::open(const QPoint& inspectAt) {
    if (!m_browserView || !m_browserView->page()) {
        return;
    }
    QWebEnginePage* page = m_browserView->page();
    const bool wasShown = isShown();
    const QSize toolsSize = wasShown ? m_toolsView->size() : QSize();
    if (!m_toolsView) {
        m_toolsView = new QWebEngineView(m_splitter);
        m_toolsView->setObjectName(QStringLiteral("m_devToolsView"));
        m_toolsView->setPage(new QWebEnginePage(page->profile(), m_toolsView));
        m_splitter->addWidget(m_toolsView);
    }
    m_splitter->setOrientation(m_onRight ? Qt::Horizontal : Qt::Vertical);
    m_toolsView->show();
    const int total = m_onRight ? m_clientPanel->width() : m_clientPanel->height();
    // First opening on the right of a panel 1200 wide: tools = 300, so the splitter gets {900,
    // 300}.
    int tools = total / 4;
    if (wasShown && !toolsSize.isEmpty()) {
        tools = m_onRight ? toolsSize.width() : toolsSize.height();
    }
    m_splitter->setSizes({std::max(total - tools, 0), tools});
    // Attached before InspectElement is triggered, since the element is shown in the attached
    // tools page.
    page->setDevToolsPage(m_toolsView->page());
    if (!inspectAt.isNull()) {
        page->triggerAction(QWebEnginePage::InspectElement);
    }
    emit toggled(true);
}

void DevToolsDock::close() {
    if (!m_toolsView) {
        return;
    }
    if (m_browserView && m_browserView->page()) {
        m_browserView->page()->setDevToolsPage(nullptr);
    }
    // Gone with its size, so that the next opening starts again from a quarter.
    m_toolsView->hide();
    m_toolsView->deleteLater();
    // Cleared now although the view is deleted later: isShown() turns false at once, and the next
    // open() builds a new view.
    m_toolsView = nullptr;
    emit toggled(false);
}

// Deletes without waiting for the event loop and without emitting toggled; with no tools open it
// does nothing.
void DevToolsDock::destroyTools() {
    delete m_toolsView;
    m_toolsView = nullptr;
}

}  // namespace kavrin
