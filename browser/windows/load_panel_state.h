// Which of a browser window's two panels shows as the main frame's loads start, finish and fail,
// and what the error panel says: that a page is loading, or why it failed and when it is tried
// again. The browser panel shows the page.
#pragma once

#include <QString>
#include <optional>

namespace kavrin {

inline constexpr const char* kLoadingText = "加载中...";
inline constexpr const char* kLoadErrorText = "加载失败(%1)，请检查配置参数(%2)是否正确";
inline constexpr const char* kRetryText = "将在 %1 秒后自动重试";
// The engine's code for a load that was stopped or replaced by another one.
inline constexpr int kAbortedLoadError = -3;

// Addresses as the engine reports them compare without letter case, and an address with only
// the root path equals the same address without it.
bool sameAddress(const QString& a, const QString& b);

class LoadPanelState {
public:
    enum class Panel { Unchanged, Browser, Error };
    struct Step {
        Panel panel = Panel::Unchanged;
        QString text;           // the error panel's text, when it shows
        bool reported = false;  // the window tells that the load started, finished or failed
    };

    // The address of the main frame's current load (or document).
    const QString& currentUrl() const { return m_currentUrl; }
    void setCurrentUrl(const QString& url) { m_currentUrl = url; }

    // A load of the current address started. `retrying` when it is the window's own try after a
    // failure: that one keeps the error panel until it has succeeded.
    Step started(bool retrying);
    // A load of `url` finished (the server's own error pages included).
    Step finished(const QString& url, bool retrying);
    // A load of `url` failed. `windowUrl` stands for the current address when no load has been
    // seen yet.
    Step failed(int code, const QString& text, const QString& url, const QString& windowUrl);
    // The error panel's text with the countdown to the next try; nothing while no error shows
    // or the try is due.
    std::optional<QString> countdownText(int secondsLeft) const;

private:
    QString m_currentUrl;
    bool m_failed = false;
    QString m_errorText;
};

}  // namespace kavrin
