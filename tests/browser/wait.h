// Waiting for the engine in tests: the event loop runs until a condition holds.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <functional>
#include <vector>

namespace kavrin::test {

inline bool waitFor(const std::function<bool()>& condition, int timeoutMs = 15000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Deletes every browser window left by a test. Deleting one window can take other top-level
// widgets with it (its popups), so each is looked at only while it still exists.
template <typename Window>
void deleteWindows() {
    std::vector<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        windows.emplace_back(w);
    }
    for (const QPointer<QWidget>& w : windows) {
        if (w && qobject_cast<Window*>(w.data())) {
            delete w.data();
        }
    }
}

inline void spin(int ms) {
    waitFor([] { return false; }, ms);
}

}  // namespace kavrin::test
