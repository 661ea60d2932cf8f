// The loading and error panel of a browser window: it stands in front of the browser while the
// main frame loads and after a load has failed, says why and counts down to the next try, and
// gives the browser back once a page has loaded. The window's own tries after a failure and its
// reloads after a dead render process are scheduled here too.
#pragma once

#include <QObject>
#include <QString>
#include <QWebEnginePage>

#include "browser/windows/load_panel_state.h"

class QLabel;
class QStackedLayout;
class QUrl;
class QWebEngineLoadingInfo;
class QWidget;

namespace kavrin {

class PageRecovery;

class LoadPanelController : public QObject {
    Q_OBJECT
public:
    // The panels take the whole of `host`: `browserPanel` (already a child of `host`) and an
    // error panel of its own. The busy cursor shows on `window` while a page loads.
    LoadPanelController(QWidget* window, QWidget* host, QWidget* browserPanel);

    // The window gets its page back by itself after a failed load or a dead render process.
    void enableRecovery();
    // A window whose error panel is disabled shows its browser always.
    void setErrorPanelEnabled(bool enabled);
    // The browser has closed: loads that start from now on change nothing.
    void browserClosed() { m_browserClosed = true; }

    bool isErrorPanelShown() const;
    QString errorPanelText() const;

    // The page's reports. `windowUrl` is the address the window was given.
    void pageUrlChanged(const QUrl& url);
    void pageLoadingChanged(const QWebEngineLoadingInfo& info, const QString& windowUrl);
    void renderProcessDied(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode,
                           const QString& windowUrl);

signals:
    // Emitted once the panel has changed.
    void loadStarted();
    void loadFinished();
    void loadFailed();
    // The page should load `url` now (a try after a failure, or a reload after its render
    // process died).
    void loadRequested(const QUrl& url);

private:
    bool retrying() const;
    void loadStartedAt(const QString& url);
    void loadFinishedAt(const QString& url);
    void loadFailedAt(int code, const QString& text, const QString& url, const QString& windowUrl);
    void showPanelFor(const LoadPanelState::Step& step);
    void showCountdown(int secondsLeft);
    void showPanel(QWidget* panel);

    QWidget* m_window;
    QStackedLayout* m_panels;
    QWidget* m_browserPanel;
    QLabel* m_errorPanel;
    PageRecovery* m_recovery = nullptr;
    LoadPanelState m_state;
    bool m_errorPanelEnabled = true;
    bool m_browserClosed = false;
};

}  // namespace kavrin
