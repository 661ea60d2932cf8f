/*
 * Decides whether a window shows its browser panel or a label with loading and error text. Engine
 * events come in through pageLoadingChanged() and renderProcessDied() and are sorted into started,
 * finished or failed; m_state answers each with a step that names the panel, its text and whether
 * the event is reported. With recovery enabled, PageRecovery hears of starts and outcomes and
 * sends back countdowns and due retries. Nothing is loaded here: a retry goes out as
 * loadRequested.
 */
#include "browser/windows/load_panel_controller.h"

#include <QLabel>
#include <QStackedLayout>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWidget>

#include "browser/windows/page_recovery.h"

namespace kavrin {

namespace {

// Any status other than crashed or killed gets the third wording. A crash with code 5 reads
// "渲染进程已退出：崩溃，退出码 5".
QString renderProcessExitText(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
    const char* reason = status == QWebEnginePage::CrashedTerminationStatus  ? "崩溃"
                         : status == QWebEnginePage::KilledTerminationStatus ? "被终止"
                                                                             : "异常退出";
    return QStringLiteral("渲染进程已退出：%1，退出码 %2")
        .arg(QString::fromUtf8(reason))
        .arg(exitCode);
}

}  // namespace

LoadPanelController::LoadPanelController(QWidget* window, QWidget* host, QWidget* browserPanel)
    : QObject(window),
      m_window(window),
      m_panels(new QStackedLayout(host)),
      m_browserPanel(browserPanel),
      m_errorPanel(new QLabel(QString::fromUtf8(kLoadingText), host)) {
    m_panels->setContentsMargins(0, 0, 0, 0);
    m_errorPanel->setObjectName(QStringLiteral("pnl_Error"));
    m_errorPanel->setAlignment(Qt::AlignCenter);
    m_errorPanel->setWordWrap(true);
    m_errorPanel->setStyleSheet(QStringLiteral("color: red;"));
    m_panels->addWidget(m_browserPanel);
    m_panels->addWidget(m_errorPanel);
    // The label is in front from the start, with the loading text, until a step or
    // setErrorPanelEnabled(false) brings up the browser.
    m_panels->setCurrentWidget(m_errorPanel);
}

// A second call returns early, which keeps the signals from being connected twice.
void LoadPanelController::enableRecovery() {
    if (m_recovery) {
        return;
    }
    m_recovery = new PageRecovery(this);
    connect(m_recovery, &PageRecovery::countdownChanged, this, &LoadPanelController::showCountdown);
    connect(m_recovery, &PageRecovery::retryDue, this, &LoadPanelController::loadRequested);
}

// Disabling brings the browser forward at once; enabling leaves the current panel until the next
// step changes it.
void LoadPanelController::setErrorPanelEnabled(bool enabled) {
    m_errorPanelEnabled = enabled;
    if (!enabled) {
        m_panels->setCurrentWidget(m_browserPanel);
    }
}

bool LoadPanelController::isErrorPanelShown() const {
    return m_panels->currentWidget() == m_errorPanel;
}

QString LoadPanelController::errorPanelText() const {
    return m_errorPanel->text();
}

void LoadPanelController::pageUrlChanged(const QUrl& url) {
    m_state.setCurrentUrl(url.toString());
}

void LoadPanelController::pageLoadingChanged(const QWebEngineLoadingInfo& info,
                                             const QString& windowUrl) {
    const QString url = info.url().toString();
    switch (info.status()) {
        case QWebEngineLoadingInfo::LoadStartedStatus:
            m_state.setCurrentUrl(url);
            // Once m_browserClosed is set, a start only records the address: no busy cursor, no
            // panel change, no loadStarted.
            if (!m_browserClosed) {
                loadStartedAt(url);
            }
            break;
        case QWebEngineLoadingInfo::LoadSucceededStatus:
            m_window->unsetCursor();
            loadFinishedAt(url);
            break;
        case QWebEngineLoadingInfo::LoadFailedStatus:
            m_window->unsetCursor();
            if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
                loadFinishedAt(url);  // the server's page is shown
                // A 404 counts as finished and is left at that; a 503 is also passed to the
                // recovery as a failure. This comes after loadFinishedAt(), which may report a
                // success to the recovery, so that the failure has the last word.
                if (m_recovery && info.errorCode() >= 500) {
                    // ... and the server is tried again behind it until it answers properly.
                    m_recovery->loadFailed(info.url());
                }
            } else {
                loadFailedAt(info.errorCode(), info.errorString(), url, windowUrl);
            }
            break;
        case QWebEngineLoadingInfo::LoadStoppedStatus:
            m_window->unsetCursor();
            loadFailedAt(kAbortedLoadError, QString(), url, windowUrl);
            break;
    }
}

void LoadPanelController::renderProcessDied(QWebEnginePage::RenderProcessTerminationStatus status,
                                            int exitCode, const QString& windowUrl) {
    const QString address = m_state.currentUrl().isEmpty() ? windowUrl : m_state.currentUrl();
    // When the recovery returns true the page is requested again at once and no error is shown;
    // otherwise the exit is handled like a failed load.
    if (m_recovery && m_recovery->renderProcessDied()) {
        emit loadRequested(QUrl(address));
        return;
    }
    loadFailedAt(-1, renderProcessExitText(status, exitCode), address, windowUrl);
}

bool LoadPanelController::retrying() const {
    return m_recovery && m_recovery->trying();
}

void LoadPanelController::loadStartedAt(const QString& url) {
    m_window->setCursor(Qt::BusyCursor);
    // The recovery hears of the navigation first, because retrying() below asks it for its state.
    if (m_recovery) {
        m_recovery->navigationStarted(QUrl(url));
    }
    showPanelFor(m_state.started(retrying()));
    emit loadStarted();
}

void LoadPanelController::loadFinishedAt(const QString& url) {
    // retrying() is read before loadSucceeded() is called, so the step reflects the attempt that
    // has just ended.
    const LoadPanelState::Step step = m_state.finished(url, retrying());
    if (!step.reported) {
        return;
    }
    if (m_recovery) {
        m_recovery->loadSucceeded();
    }
    showPanelFor(step);
    emit loadFinished();
}

void LoadPanelController::loadFailedAt(int code, const QString& text, const QString& url,
                                       const QString& windowUrl) {
    const LoadPanelState::Step step = m_state.failed(code, text, url, windowUrl);
    // Unlike an unreported finish, an unreported failure may still change the panel. It is applied
    // before the recovery is told, whose countdown then replaces the step's text instead of being
    // covered by it.
    showPanelFor(step);
    if (!step.reported) {
        return;
    }
    if (m_recovery) {
        // Schedules the next try and shows its countdown.
        m_recovery->loadFailed(QUrl(url));
    }
    emit loadFailed();
}

void LoadPanelController::showPanelFor(const LoadPanelState::Step& step) {
    switch (step.panel) {
        case LoadPanelState::Panel::Unchanged:
            break;
        case LoadPanelState::Panel::Browser:
            showPanel(m_browserPanel);
            break;
        case LoadPanelState::Panel::Error:
            // The text is set even if showPanel() keeps the browser in front, so errorPanelText()
            // still returns it.
            m_errorPanel->setText(step.text);
            showPanel(m_errorPanel);
            break;
    }
}

void LoadPanelController::showCountdown(int secondsLeft) {
    // Without a countdown text from m_state the label keeps what it says.
    if (const auto text = m_state.countdownText(secondsLeft)) {
        m_errorPanel->setText(*text);
    }
}

void LoadPanelController::showPanel(QWidget* panel) {
    m_panels->setCurrentWidget(m_errorPanelEnabled ? panel : m_browserPanel);
}

}  // namespace kavrin
