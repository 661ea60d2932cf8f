#include "browser/appwindows/screen_keeping_hook.h"

#include <QEvent>
#include <QWindow>

namespace kavrin {

ScreenKeepingHook::ScreenKeepingHook(QWidget* window, std::unique_ptr<ScreenInhibitor> inhibitor,
                                     bool enabled)
    : m_window(window), m_keeper(std::move(inhibitor), enabled) {
    window->installEventFilter(this);
    follow();
}

bool ScreenKeepingHook::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::WinIdChange:
            watchNativeWindow();
            follow();
            break;
        case QEvent::Hide:
        case QEvent::WindowStateChange:
        case QEvent::Expose:
            follow();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

void ScreenKeepingHook::watchNativeWindow() {
    if (QWindow* handle = m_window ? m_window->windowHandle() : nullptr) {
        handle->installEventFilter(this);  // once: installing again replaces the filter
    }
}

void ScreenKeepingHook::follow() {
    // A minimised window is taken off the screen (unmapped); where no window manager runs, the
    // window learns that it is back only by being exposed again.
    const QWindow* handle = m_window ? m_window->windowHandle() : nullptr;
    m_keeper.setShown(m_window && m_window->isVisible() && handle && handle->isExposed());
}

}  // namespace kavrin
