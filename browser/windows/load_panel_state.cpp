/*
 * Turns the main frame's load events into a Step that tells the caller which panel to show and
 * whether to report the event. The calls are tied together by m_failed: failed() sets it, and
 * finishes then leave the error panel up until a fresh start or a successful try clears it.
 */
#include "browser/windows/load_panel_state.h"

#include <QUrl>

namespace kavrin {

namespace {

QString normalAddress(QString s) {
    s = s.toLower();
    const QUrl url(s);
    if (url.path() == QLatin1String("/") && !url.hasQuery() && !url.hasFragment()) {
        s.chop(1);
    }
    return s;
}

}  // namespace

bool sameAddress(const QString& a, const QString& b) {
    return normalAddress(a) == normalAddress(b);
}

LoadPanelState::Step LoadPanelState::started(bool retrying) {
    if (retrying) {
        return {Panel::Unchanged, QString(), true};
    }
    m_failed = false;
    return {Panel::Error, QString::fromUtf8(kLoadingText), true};
}

LoadPanelState::Step LoadPanelState::finished(const QString& url, bool retrying) {
    const bool current = sameAddress(url, m_currentUrl);
    if (retrying && current) {
        m_failed = false;  // the try succeeded: the page is back
    }
    if (!current || m_failed) {
        return {};
    }
    return {Panel::Browser, QString(), true};
}

LoadPanelState::Step LoadPanelState::failed(int code, const QString& text, const QString& url,
                                            const QString& windowUrl) {
    if (m_currentUrl.isEmpty()) {
        m_currentUrl = windowUrl;
    }
    if (!sameAddress(url, m_currentUrl) || code == kAbortedLoadError) {
        return {Panel::Browser, QString(), false};
    }
    m_failed = true;
    // Both values go in through one arg() call, so a "%2" inside the engine's text is not taken
    // for the address's placeholder.
    m_errorText = QString::fromUtf8(kLoadErrorText).arg(text, url);
    return {Panel::Error, m_errorText, true};
}

std::optional<QString> LoadPanelState::countdownText(int secondsLeft) const {
    if (!m_failed || secondsLeft <= 0) {
        return std::nullopt;
    }
    return m_errorText + QLatin1Char('\n') + QString::fromUtf8(kRetryText).arg(secondsLeft);
}

}  // namespace kavrin
