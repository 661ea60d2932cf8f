// The panel decisions of a browser window's loads, step by step, without a window.
#include "browser/windows/load_panel_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavrin {
namespace {

using Panel = LoadPanelState::Panel;

TEST(LoadPanelState, AddressesCompareWithoutCaseAndRootSlash) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"http://h:1/kavrin/", "HTTP://H:1/Kavrin/", true},
        {"http://h:1/", "http://h:1", true},
        {"http://h:1/?x=1", "http://h:1?x=1", false},  // only a bare root path is dropped
        {"http://h:1/#/", "http://h:1#/", false},
        {"http://h:1/a/", "http://h:1/a", false},
        {"http://h:1/a", "http://h:2/a", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sameAddress(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.same)
            << c.a << " / " << c.b;
    }
}

// One report of the engine and what the panel must do with it.
struct Event {
    // Retry and FinishRetry are the reports of Start and Finish with the retry flag set, which
    // marks a new try of the page that failed. Fail carries an ordinary network error, Abort the
    // code kAbortedLoadError.
    enum Kind { Start, Retry, Finish, FinishRetry, Fail, Abort } kind;
    std::string url;
    // Unchanged means the step leaves whatever panel is showing.
    Panel panel;
    // False in the cases below for a report about an address already left, and for a plain finish
    // of a page that has just failed.
    bool reported;
};

// Feeds the events to one state in order, so what a step must give depends on the steps before it.
// The step number in the message is needed to find the failing event, since the loops share these
// two expectations.
void play(LoadPanelState& state, const std::vector<Event>& events, const char* name) {
    const QString windowUrl = QStringLiteral("http://w/");
    for (size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        const QString url = QString::fromStdString(e.url);
        LoadPanelState::Step step;
        switch (e.kind) {
            case Event::Start:
            case Event::Retry:
                // Must precede started(), which takes no address itself. Later finishes and
                // failures are measured against the address set here.
                state.setCurrentUrl(url);
                step = state.started(e.kind == Event::Retry);
                break;
            case Event::Finish:
            case Event::FinishRetry:
                step = state.finished(url, e.kind == Event::FinishRetry);
                break;
            case Event::Fail:
                step = state.failed(-105, QStringLiteral("net::ERR_NAME_NOT_RESOLVED"), url,
                                    windowUrl);
                break;
            case Event::Abort:
                // An abort comes without an error text. In the table it brings back the browser
                // where an ordinary failure of the current address shows the error.
                step = state.failed(kAbortedLoadError, QString(), url, windowUrl);
                break;
        }
        EXPECT_EQ(step.panel, e.panel) << name << ", step " << i;
        EXPECT_EQ(step.reported, e.reported) << name << ", step " << i;
    }
}

TEST(LoadPanelState, PanelsFollowTheLoadsOfTheCurrentAddress) {
    const struct {
        const char* name;
        std::vector<Event> events;
    } cases[] = {
        {"a page loads",
         {{Event::Start, "http://a/", Panel::Error, true},
          {Event::Finish, "http://A", Panel::Browser, true}}},
        {"a load left for another one ends unseen",
         {{Event::Start, "http://a/", Panel::Error, true},
          {Event::Start, "http://b/", Panel::Error, true},
          {Event::Finish, "http://a/", Panel::Unchanged, false},
          {Event::Abort, "http://a/", Panel::Browser, false},
          {Event::Finish, "http://b/", Panel::Browser, true}}},
        {"a failure of an address left behind shows the browser and is not reported",
         {{Event::Start, "http://b/", Panel::Error, true},
          {Event::Fail, "http://a/", Panel::Browser, false}}},
        {"a failed page stays failed until a try of its own succeeds",
         {{Event::Start, "http://a/", Panel::Error, true},
          {Event::Fail, "http://a/", Panel::Error, true},
          {Event::Finish, "http://a/", Panel::Unchanged, false},
          {Event::Retry, "http://a/", Panel::Unchanged, true},
          {Event::FinishRetry, "http://a/", Panel::Browser, true}}},
        {"a try that fails again keeps the error",
         {{Event::Start, "http://a/", Panel::Error, true},
          {Event::Fail, "http://a/", Panel::Error, true},
          {Event::Retry, "http://a/", Panel::Unchanged, true},
          {Event::Fail, "http://a/", Panel::Error, true}}},
        {"a new navigation after a failure starts afresh",
         {{Event::Start, "http://a/", Panel::Error, true},
          {Event::Fail, "http://a/", Panel::Error, true},
          {Event::Start, "http://b/", Panel::Error, true},
          {Event::Finish, "http://b/", Panel::Browser, true}}},
        {"a failure before any load counts for the window's address",
         {{Event::Fail, "http://w", Panel::Error, true}}},
    };
    for (const auto& c : cases) {
        // A fresh state for each case, or the error and address of one would leak into the next.
        LoadPanelState state;
        play(state, c.events, c.name);
    }
}

// countdownText() gives a text only while an error is kept and the seconds are above zero, so its
// result is tested for presence before its wording matters.
TEST(LoadPanelState, ErrorTextAndCountdown) {
    LoadPanelState state;
    state.setCurrentUrl(QStringLiteral("http://a/x"));
    EXPECT_EQ(state.started(false).text, QStringLiteral("加载中..."));
    EXPECT_FALSE(state.countdownText(5));
    // The address in the message is the one that failed. The empty window address does no harm
    // here, because a current address is already set.
    const LoadPanelState::Step step =
        state.failed(-102, QStringLiteral("net::ERR_CONNECTION_REFUSED"),
                     QStringLiteral("http://a/x"), QString());
    const QString error =
        QStringLiteral("加载失败(net::ERR_CONNECTION_REFUSED)，请检查配置参数(http://a/x)是否正确");
    EXPECT_EQ(step.text, error);
    EXPECT_EQ(state.countdownText(5), error + QStringLiteral("\n将在 5 秒后自动重试"));
    EXPECT_FALSE(state.countdownText(0));  // the try is due: the error line alone stays
    // A try of its own keeps the countdown's error; a new page ends it.
    state.started(true);
    EXPECT_TRUE(state.countdownText(3));
    state.started(false);
    EXPECT_FALSE(state.countdownText(3));
}

}  // namespace
}  // namespace kavrin
