/*
 * Sends the watchman a regular beat with the open windows, the running downloads and the seconds
 * since the last input. An application-wide event filter restarts the input clock, which each beat
 * reads. Without a connected sender, the filter, clock and timer are never set up.
 */
#include "browser/startup/watchman_beat.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace kavrin {

namespace {

constexpr int kBeatMilliseconds = 2000;

bool isInput(QEvent::Type type) {
    switch (type) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
            return true;
        default:
            return false;
    }
}

// Windows a person sees: menus, tooltips and the like are not counted.
int openWindows() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        // Minimised windows count too, since Qt still calls them visible.
        if (widget->isVisible() && (type == Qt::Window || type == Qt::Dialog)) {
            ++count;
        }
    }
    return count;
}

}  // namespace

WatchmanBeat::WatchmanBeat(BeatSender sender, std::function<int()> downloadsRunning,
                           QObject* parent)
    : QObject(parent),
      m_downloadsRunning(std::move(downloadsRunning)),
      m_sender(std::move(sender)) {
    if (!m_sender.connected()) {
        return;
    }
    m_sinceInput.start();
    qApp->installEventFilter(this);
    connect(&m_timer, &QTimer::timeout, this, &WatchmanBeat::beat);
    m_timer.start(kBeatMilliseconds);
    // The first beat goes out at once, not after the first interval; it needs the input clock
    // already started.
    beat();
}

void WatchmanBeat::sayEnding() {
    // Stopped first, so that no timed beat follows the ending message.
    m_timer.stop();
    m_sender.sendEnding();
}

void WatchmanBeat::sayDashboardLoaded() {
    if (!m_saidLoaded) {
        m_saidLoaded = true;
        m_sender.sendLoaded();
    }
}

void WatchmanBeat::sayVersionStaged() {
    m_sender.sendStaged();
}

bool WatchmanBeat::eventFilter(QObject* watched, QEvent* event) {
    if (isInput(event->type())) {
        m_sinceInput.restart();
    }
    return QObject::eventFilter(watched, event);
}

void WatchmanBeat::beat() {
    Beat beat;
    beat.windows = openWindows();
    beat.downloads = m_downloadsRunning();
    // Whole seconds, rounded down: 2999 milliseconds give 2.
    beat.idleSeconds = m_sinceInput.elapsed() / 1000;
    m_sender.send(beat);
}

}  // namespace kavrin
