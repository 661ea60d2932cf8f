// Windows that get their page back by themselves: a dashboard server that is down, goes away or
// comes back, and render processes that die once or in a loop. The real engine, real servers.
#include <gtest/gtest.h>
#include <signal.h>

#include <QWebEngineProfile>
#include <atomic>
#include <memory>

#include "browser/windows/browser_window.h"
#include "browser/windows/kavrin_page.h"
#include "browser/windows/page_recovery.h"
#include "browser/windows/window_registry.h"
#include "support/test_server.h"
#include "test_bridge.h"
#include "wait.h"

namespace kavrin {
namespace {

using test::waitFor;

TEST(RetryBackoff, DoublesUpToAMinuteWithASpreadAndStartsAgainAfterASuccess) {
    double draw = 0.5;  // the middle of the spread: the plain waits
    // The guard against many windows retrying in step is a random spread; here the source of
    // randomness is replaced by the local variable, which the lambda reads anew on each call.
    RetryBackoff backoff([&] { return draw; });
    std::vector<long long> waits;
    for (int i = 0; i < 8; ++i) {
        waits.push_back(backoff.next().count());
    }
    EXPECT_EQ(waits, (std::vector<long long>{2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
    backoff.reset();
    // The reset brings the base back to 2000 ms, and the lowest draw takes a fifth off: 2000 * 0.8
    // = 1600. The next base is 4000, and a draw just below 1 adds almost a fifth, which gives
    // about 4800.
    draw = 0.0;
    EXPECT_EQ(backoff.next().count(), 1600);
    draw = 0.999999;
    EXPECT_NEAR(static_cast<double>(backoff.next().count()), 4800.0, 1.0);
}

TEST(RenderCrashGuard, StopsAtTheThirdDeathWithinFiveMinutes) {
    using namespace std::chrono;
    RenderCrashGuard guard;
    const auto t0 = RenderCrashGuard::Clock::time_point{} + hours(1);
    EXPECT_TRUE(guard.allowReload(t0));
    EXPECT_TRUE(guard.allowReload(t0 + minutes(4)));
    EXPECT_TRUE(guard.allowReload(t0 + minutes(6)));  // the first has aged out
    // The five minutes before this call hold the deaths at 4, 6 and 7 minutes, so the third one is
    // refused. By minute 20 all of them have aged out and looping() is false again.
    EXPECT_FALSE(guard.allowReload(t0 + minutes(7)));
    EXPECT_TRUE(guard.looping(t0 + minutes(7)));
    EXPECT_FALSE(guard.looping(t0 + minutes(20)));
}

class RecoveryTest : public test::AppTest {
protected:
    void TearDown() override {
        // TearDown runs before the fixture's destructor, so the windows go while the BrowserApp
        // they were built with still exists. Deleting a null pointer does nothing, so an entry
        // whose window is already gone does no harm.
        for (const auto& form : windows().all()) {
            delete form.data();
        }
        test::deleteWindows<BrowserWindow>();
    }
    static std::string page(const std::string& title) {
        return "<html><head><title>" + title + "</title></head><body>" + title + "</body></html>";
    }
    BrowserWindow* open(const std::string& url) {
        auto* form = new BrowserWindow(browser());
        form->setUrl(QString::fromStdString(url));
        form->show();
        return form;
    }
    static bool showsPage(BrowserWindow* form, const QString& title) {
        // browserExists() is asked first, so page() is not called on a window that has no browser
        // yet. The title is compared because page() above puts the test's text there, which tells
        // one answer of a server from another.
        return form->browserExists() && !form->isErrorPanelShown() &&
               form->page()->title() == title;
    }
    static bool waitsWithCountdown(BrowserWindow* form) {
        // The panel has to show both the failure text and the note that it will retry by itself
        // after some seconds; a failure without a countdown does not match.
        return form->isErrorPanelShown() && form->errorPanelText().startsWith("加载失败(") &&
               form->errorPanelText().contains("秒后自动重试");
    }
};

TEST_F(RecoveryTest, ADashboardThatComesUpLaterLoadsWithNoInput) {
    // Nothing listens on this port yet, so the first load fails. The server started below takes
    // the same port, which lets the window's own retry succeed without a new address.
    const int port = test::refusedPort();
    BrowserWindow* form = open("http://127.0.0.1:" + std::to_string(port) + "/page");
    ASSERT_TRUE(waitFor([&] { return waitsWithCountdown(form); }));
    const QString first = form->errorPanelText();
    // The countdown counts, and the tries that fail in between never show the loading panel.
    bool flashed = false;
    ASSERT_TRUE(waitFor([&] {
        // The condition also samples the panel on each poll, and flashed stays true once a loading
        // text has been seen.
        flashed = flashed || form->errorPanelText().startsWith("加载中");
        return form->errorPanelText() != first && waitsWithCountdown(form);
    }));
    test::TestServer server;
    server.page("/page", page("页面"));
    server.start(port);
    ASSERT_TRUE(waitFor(
        [&] {
            flashed = flashed || form->errorPanelText().startsWith("加载中");
            return showsPage(form, "页面");
        },
        20000));
    EXPECT_FALSE(flashed);
}

TEST_F(RecoveryTest, AServerThatGoesAwayIsTriedUntilItIsBack) {
    auto server = std::make_unique<test::TestServer>();
    server->page("/page", page("页面"));
    const int port = server->start();
    BrowserWindow* form = open(server->url("/page"));
    ASSERT_TRUE(waitFor([&] { return showsPage(form, "页面"); }));
    server.reset();
    // The reload is started by the page itself and not through the window, so recovery has to
    // notice a failed navigation it did not begin.
    form->page()->runJavaScript("location.reload()");
    ASSERT_TRUE(waitFor([&] { return waitsWithCountdown(form); }));
    server = std::make_unique<test::TestServer>();
    // The second server answers with another title, so a match proves a fresh load and not the old
    // page still on show.
    server->page("/page", page("又回来了"));
    server->start(port);
    EXPECT_TRUE(waitFor([&] { return showsPage(form, "又回来了"); }, 20000));
}

TEST_F(RecoveryTest, ADeadRenderProcessReloadsThePageUntilItDiesInALoop) {
    test::TestServer server;
    // The count is atomic because the handler runs on a thread of the server while the test runs
    // on its own. It numbers the titles: 1 for the first load, 2 and 3 after the two deaths, 4 for
    // the retry after the third.
    std::atomic<int> loads{0};
    server.routes().Get("/page", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(page("页面" + std::to_string(++loads)), "text/html; charset=utf-8");
    });
    server.start();
    BrowserWindow* form = open(server.url("/page"));
    ASSERT_TRUE(waitFor([&] { return showsPage(form, "页面1"); }));
    auto kill = [&] {
        const qint64 pid = form->page()->renderProcessPid();
        // A process id of 0 would make ::kill signal the whole process group, this test included.
        // The assertion returns from the lambda alone, so the test body goes on to its next wait
        // after a failure here.
        ASSERT_GT(pid, 0);
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    };
    // Two deaths: the page comes back each time, without the error panel.
    for (int death = 1; death <= 2; ++death) {
        kill();
        const QString title = QStringLiteral("页面%1").arg(death + 1);
        ASSERT_TRUE(waitFor([&] { return showsPage(form, title); })) << death;
    }
    // The third within five minutes: the window stops and says why ...
    kill();
    ASSERT_TRUE(waitFor([&] { return waitsWithCountdown(form); }));
    EXPECT_TRUE(form->errorPanelText().contains("渲染进程已退出"));
    // ... and then tries again like a failed load.
    EXPECT_TRUE(waitFor([&] { return showsPage(form, "页面4"); }, 20000));
}

TEST_F(RecoveryTest, ANewAddressWhileATryIsPendingReplacesIt) {
    const int downPort = test::refusedPort();
    BrowserWindow* form = open("http://127.0.0.1:" + std::to_string(downPort) + "/page");
    ASSERT_TRUE(waitFor([&] { return waitsWithCountdown(form); }));
    test::TestServer other;
    other.page("/page", page("新地址"));
    other.start();
    // The countdown for the old address is still running here; the new address has to replace that
    // pending try as well as the panel.
    form->loadUrl(QString::fromStdString(other.url("/page")));
    ASSERT_TRUE(waitFor([&] { return showsPage(form, "新地址"); }));
    // The old address is never tried again.
    test::TestServer late;
    // Counts requests for the old address. The server starts on the port that refused before, so a
    // leftover try would now get through and be seen.
    std::atomic<int> asked{0};
    late.routes().Get("/page", [&](const httplib::Request&, httplib::Response& res) {
        ++asked;
        res.set_content(page("旧地址"), "text/html");
    });
    late.start(downPort);
    // Four seconds are longer than RetryBackoff's first wait, which is at most about 2400 ms with
    // the spread.
    test::spin(4000);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(showsPage(form, "新地址"));
}

}  // namespace
}  // namespace kavrin
