// The browser process's beat to its watchman: sent from the window thread every two seconds,
// so it stops when that thread stops answering (a modal box or dialog keeps it going: their
// event loops run the timer). It tells the windows open and how long nobody gave input.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

#include "core/watch/beat_sender.h"

namespace kavrin {

class WatchmanBeat : public QObject {
    Q_OBJECT
public:
    // Beats on `sender` (without a watchman: does nothing); `downloadsRunning` tells how many
    // downloads run now.
    WatchmanBeat(BeatSender sender, std::function<int()> downloadsRunning,
                 QObject* parent = nullptr);

    // Says that the program ends by choice (the main window closed, or the page ended it).
    void sayEnding();
    // Says that the main window has loaded the dashboard, once per start of the program.
    void sayDashboardLoaded();
    // Says that a new version has been verified and waits to be run.
    void sayVersionStaged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void beat();

    std::function<int()> m_downloadsRunning;
    BeatSender m_sender;
    QTimer m_timer;
    QElapsedTimer m_sinceInput;
    bool m_saidLoaded = false;
};

}  // namespace kavrin
