// The browser windows' own posted messages: work that an engine event hands to the window,
// always posted (never sent) and handled in order on the window thread.
#pragma once

#include <QEvent>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace kavrin {

enum WindowMessage : int {
    WM_BROWSER_AFTERCREATED = QEvent::User + 0x100,
    WM_BROWSER_DESTROYPARENT = QEvent::User + 0x101,
    WM_BROWSER_SHOWDEVTOOLS = QEvent::User + 0x102,
    WM_BROWSER_HIDEDEVTOOLS = QEvent::User + 0x103,
    WM_BROWSER_SNAPSHOT = QEvent::User + 0x104,
    WM_BROWSER_LOADSTART = QEvent::User + 0x105,
    WM_BROWSER_LOADEND = QEvent::User + 0x106,
    WM_BROWSER_LOADERROR = QEvent::User + 0x107,
};

class WindowEvent : public QEvent {
public:
    explicit WindowEvent(WindowMessage message, quint32 wParam = 0)
        : QEvent(static_cast<QEvent::Type>(message)), m_wParam(wParam) {}
    quint32 wParam() const { return m_wParam; }

private:
    quint32 m_wParam;
};

// The equivalent of posting WM_CLOSE: the window is asked to close from the event loop.
inline void postCloseRequest(QWidget* window) {
    QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
}

}  // namespace kavrin
