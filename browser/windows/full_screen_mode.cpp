/*
 * Turns a window frameless and maximised, and back. enter() stores the old frame, state and
 * geometry in m_before, leave() consumes them, and the Escape shortcut is enabled only in between;
 * it just emits exitRequested.
 */
#include "browser/windows/full_screen_mode.h"

#include <QShortcut>
#include <QWidget>
#include <utility>

namespace kavrin {

FullScreenMode::FullScreenMode(QWidget* window)
    : QObject(window), m_window(window), m_escape(new QShortcut(Qt::Key_Escape, window)) {
    m_escape->setContext(Qt::WindowShortcut);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, &FullScreenMode::exitRequested);
}

void FullScreenMode::enter() {
    // A repeated enter() keeps the first record, or leave() would return to the frameless
    // maximised state.
    if (!m_before) {
        const bool maximised = m_window->isMaximized();
        m_before = Before{m_window->windowFlags().testFlag(Qt::FramelessWindowHint), maximised,
                          maximised ? m_window->normalGeometry() : m_window->geometry()};
    }
    if (m_window->isMaximized()) {
        m_window->showNormal();
    }
    m_window->setWindowFlag(Qt::FramelessWindowHint, true);
    m_window->showMaximized();
    m_escape->setEnabled(true);
}

void FullScreenMode::leave() {
    m_escape->setEnabled(false);
    const std::optional<Before> before = std::exchange(m_before, std::nullopt);
    m_window->setWindowFlag(Qt::FramelessWindowHint, before && before->frameless);
    m_window->showNormal();
    if (before) {
        m_window->setGeometry(before->geometry);
        // Maximised last, so that un-maximising later returns to the restored geometry.
        if (before->maximised) {
            m_window->showMaximized();
        }
    }
}

}  // namespace kavrin
