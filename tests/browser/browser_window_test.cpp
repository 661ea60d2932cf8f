/*
 * Drives real browser windows against a local HTTP server and checks loading, permissions, menus,
 * developer tools, popups and closing. The fixture sets up the server's routes; a test opens a
 * window on one of them, then polls with waitFor until a signal counter, a page value or the
 * window registry shows the expected state. Page values come back through evaluate, which turns
 * the engine's asynchronous script call into a blocking one. Where a test has to show that
 * something does not happen, it spins for a fixed time and then looks at the counters.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <future>
#include <mutex>

#include "browser/windows/browser_window.h"
#include "browser/windows/kavrin_page.h"
#include "browser/windows/popup_window.h"
#include "browser/windows/window_registry.h"
#include "support/test_server.h"
#include "test_bridge.h"
#include "wait.h"

namespace kavrin {
namespace {

using test::waitFor;

// Runs script in a window's page and waits for its result.
QVariant evaluate(BrowserWindow* form, const QString& script) {
    // runJavaScript returns at once and hands over the value later through the callback, hence the
    // flag and the wait. On a timeout the expectation fails without ending the test, and the
    // caller gets an invalid QVariant, which reads as an empty string.
    QVariant result;
    bool done = false;
    form->page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    EXPECT_TRUE(waitFor([&] { return done; }));
    return result;
}

class BrowserWindowTest : public test::AppTest {
protected:
    void SetUp() override {
        server.page("/page", "<html><head><title>页面</title></head><body>ok</body></html>");
        server.page("/other", "<html><head><title>other</title></head><body>other</body></html>");
        // The two-second sleep keeps a load pending long enough for a test to navigate away from
        // it or close its window.
        server.routes().Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2000));
            res.set_content("<title>slow</title>", "text/html");
        });
        // The frame's address refuses the connection, so the main frame loads well while its
        // sub-frame fails.
        server.page("/iframe", "<html><body><iframe src='http://127.0.0.1:" +
                                   std::to_string(test::refusedPort()) +
                                   "/x'></iframe></body></html>");
        // The cookie gets the default path "/", so /cookie would see it too if the new window
        // shared the opener's cookie store.
        server.page("/links",
                    "<html><body><a id='blank' href='/cookie' target='_blank'>x</a>"
                    "<script>document.cookie='opener=1';</script></body></html>");
        server.page("/cookie", "<html><head><title>cookie</title></head><body></body></html>");
        server.routes().Get("/language",
                            [this](const httplib::Request& req, httplib::Response& res) {
                                // The handler runs on a thread of the server while the test reads
                                // the header from its own, so both sides take the mutex.
                                std::lock_guard lock(m_headerMutex);
                                m_acceptLanguage = req.get_header_value("Accept-Language");
                                res.set_content("<title>language</title>", "text/html");
                            });
        server.page("/named",
                    "<html><head><title>named</title></head><body>"
                    "<iframe name='inner' src='/page'></iframe></body></html>");
        server.start();
    }
    // Windows are deleted outright here, because close() on a window with a running browser merely
    // begins a close that ends later.
    void TearDown() override {
        for (const auto& form : windows().all()) {
            delete form.data();
        }
        test::deleteWindows<BrowserWindow>();
    }
    // Returns before the page has loaded. Tests connect to loadStarted after this call and still
    // expect to count the first start, so a load must not start synchronously in here. The window
    // has no parent: it goes by closing itself, by an explicit delete or in TearDown.
    BrowserWindow* openForm(const std::string& url) {
        auto* form = new BrowserWindow(browser());
        form->setUrl(QString::fromStdString(url));
        form->show();
        return form;
    }
    // Waits until the window has shown a page or an error.
    static bool settled(BrowserWindow* form, int& finished, int& failed) {
        // The counters must be zero on entry, or the wait ends at once. The connections outlast
        // this call and go on counting until the window is destroyed, which lets a test wait later
        // for finished == 2.
        QObject::connect(form, &BrowserWindow::loadFinished, [&] { ++finished; });
        QObject::connect(form, &BrowserWindow::loadFailed, [&] { ++failed; });
        return waitFor([&] { return finished + failed > 0; });
    }
    std::string acceptLanguage() {
        std::lock_guard lock(m_headerMutex);
        return m_acceptLanguage;
    }
    std::mutex m_headerMutex;
    std::string m_acceptLanguage;
    // Searches Qt's top-level widgets instead of the registry, and the cast drops menus and other
    // widgets. PopupWindow objects count too, being BrowserWindows; an empty known list yields
    // every top-level BrowserWindow.
    static std::vector<BrowserWindow*> otherWindows(const std::vector<BrowserWindow*>& known) {
        std::vector<BrowserWindow*> result;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<BrowserWindow*>(w);
            if (form && std::find(known.begin(), known.end(), form) == known.end()) {
                result.push_back(form);
            }
        }
        return result;
    }
    // Declared last and so destroyed first, before the mutex and the string that its /language
    // handler uses.
    test::TestServer server;
};

// One window goes from a good page to a refused one and back. The counters add up along the way:
// finished 1, then failed 1, then finished 2.
TEST_F(BrowserWindowTest, PanelFollowsTheMainFrameLoad) {
    auto* form = openForm(server.url("/page"));
    int started = 0, finished = 0, failed = 0;
    QObject::connect(form, &BrowserWindow::loadStarted, [&] { ++started; });
    ASSERT_TRUE(settled(form, finished, failed));
    EXPECT_EQ(started, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(form->isErrorPanelShown());
    EXPECT_EQ(windows().count(), 1);

    // A refused connection shows the engine's error text and the address.
    const std::string refused = "http://127.0.0.1:" + std::to_string(test::refusedPort()) + "/x";
    form->setUrl(QString::fromStdString(refused));
    ASSERT_TRUE(waitFor([&] { return failed == 1; }));
    EXPECT_TRUE(form->isErrorPanelShown());
    // The error line, then the countdown to the next try of its own.
    const QStringList lines = form->errorPanelText().split(QLatin1Char('\n'));
    // An assertion, not an expectation, since lines[1] is read below and must exist.
    ASSERT_EQ(lines.size(), 2) << form->errorPanelText().toStdString();
    EXPECT_EQ(lines[0],
              QStringLiteral("加载失败(net::ERR_CONNECTION_REFUSED)，请检查配置参数(%1)是否正确")
                  .arg(QString::fromStdString(refused)));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("将在 "))) << lines[1].toStdString();

    // The next good page brings the browser back.
    form->setUrl(QString::fromStdString(server.url("/other")));
    ASSERT_TRUE(waitFor([&] { return finished == 2; }));
    EXPECT_FALSE(form->isErrorPanelShown());
}

TEST_F(BrowserWindowTest, AbortedLoadsAndFailingFramesShowNoError) {
    auto* form = openForm(server.url("/slow"));
    int finished = 0, failed = 0;
    QObject::connect(form, &BrowserWindow::loadFinished, [&] { ++finished; });
    QObject::connect(form, &BrowserWindow::loadFailed, [&] { ++failed; });
    // The slow load must really be running before the next setUrl, otherwise nothing would be
    // aborted. browserExists() is asked first because page() is used right after it.
    ASSERT_TRUE(waitFor([&] { return form->browserExists() && form->page()->isLoading(); }));
    form->setUrl(QString::fromStdString(server.url("/iframe")));  // leaves the slow page
    ASSERT_TRUE(waitFor([&] { return finished == 1; }));
    // A missing signal cannot be waited for, so a late failure from the aborted load or the
    // refused frame gets half a second to show up.
    test::spin(500);
    EXPECT_EQ(failed, 0);
    EXPECT_FALSE(form->isErrorPanelShown());
    EXPECT_EQ(form->page()->url().path(), QStringLiteral("/iframe"));
}

// Dashboards and document servers choose their texts by the engine's language.
TEST_F(BrowserWindowTest, PagesAndServersSeeChinese) {
    auto* form = openForm(server.url("/language"));
    int finished = 0, failed = 0;
    ASSERT_TRUE(settled(form, finished, failed));
    EXPECT_EQ(evaluate(form, "navigator.language").toString(), QStringLiteral("zh-CN"));
    EXPECT_EQ(evaluate(form, "navigator.languages[0]").toString(), QStringLiteral("zh-CN"));
    // rfind with position 0 is a prefix test: the header may list more languages after the first,
    // as in "zh-CN,zh;q=0.9".
    EXPECT_EQ(acceptLanguage().rfind("zh-CN", 0), 0u) << acceptLanguage();
}

// Every permission request is answered at once, and every feature the program does not offer
// is refused, for the dashboard and for any other origin alike.
TEST_F(BrowserWindowTest, PermissionRequestsAreRefusedAtOnce) {
    // A second server listens on another port, which makes it another origin for the engine.
    test::TestServer other;
    other.page("/page", "<title>other</title>");
    other.start();
    // The script cannot hand a promise back through runJavaScript, so it leaves its result in
    // window.answers for the test to poll. settle turns both outcomes into text, so one refusal
    // does not make Promise.all reject and hide the other answers, and the array fixes their
    // order.
    const QString probe = QStringLiteral(R"((() => {
        const settle = (p) => p.then((v) => 'granted:' + v, (e) => 'refused:' + e.name);
        const location = new Promise((done) => navigator.geolocation.getCurrentPosition(
            () => done('granted'), (e) => done('refused:' + e.code)));
        window.answers = null;
        Promise.all([
            settle(Notification.requestPermission()),
            location,
            settle(navigator.mediaDevices.getUserMedia({video: true})),
            settle(navigator.mediaDevices.getUserMedia({audio: true})),
            settle(navigator.clipboard.readText()),
        ]).then((a) => { window.answers = a.join(' '); });
    })())");
    for (const std::string& url : {server.url("/page"), other.url("/page")}) {
        SCOPED_TRACE(url);
        auto* form = openForm(url);
        int finished = 0, failed = 0;
        ASSERT_TRUE(settled(form, finished, failed));
        evaluate(form, probe);
        QString answers;
        // window.answers stays null, read here as an empty string, until all five requests are
        // answered. A single request left waiting for a decision therefore runs into the
        // five-second limit.
        EXPECT_TRUE(waitFor(
            [&] {
                answers = evaluate(form, "window.answers").toString();
                return !answers.isEmpty();
            },
            5000));
        // "granted:denied" is a refusal as well: requestPermission fulfils its promise with the
        // word "denied" instead of rejecting. Code 1 is geolocation's PERMISSION_DENIED.
        EXPECT_EQ(answers.toStdString(),
                  "granted:denied refused:1 refused:NotAllowedError refused:NotAllowedError "
                  "refused:NotAllowedError");
    }
}

TEST_F(BrowserWindowTest, SameUrlLoadsNothingAgain) {
    auto* form = openForm(server.url("/page"));
    int started = 0;
    QObject::connect(form, &BrowserWindow::loadStarted, [&] { ++started; });
    // The first load has to be over as well as started, so that a reload caused by the second
    // setUrl would raise the counter to 2.
    ASSERT_TRUE(waitFor([&] { return started == 1 && !form->page()->isLoading(); }));
    form->setUrl(QString::fromStdString(server.url("/page")));
    test::spin(500);
    EXPECT_EQ(started, 1);
}

TEST_F(BrowserWindowTest, ContextMenuEntriesFollowTheFlag) {
    for (bool flag : {false, true}) {
        auto* form = openForm(server.url("/page"));
        form->setOwnMenuEntries(flag);
        int finished = 0, failed = 0;
        ASSERT_TRUE(settled(form, finished, failed));
        // A real right-click, so that the engine's own menu is there too.
        QWidget* proxy = form->browserView()->focusProxy();
        ASSERT_TRUE(proxy);
        QWindow* window = form->windowHandle();
        // The events go to the top-level QWindow, so the point is mapped from the engine's input
        // widget into the window's coordinates.
        const QPoint at = proxy->mapTo(form, QPoint(20, 20));
        // The page takes input a moment after it has loaded: click until it answers.
        ASSERT_TRUE(waitFor([&] {
            // The inner wait gives one click 500 ms to produce a request; if none comes, the outer
            // wait clicks again.
            QTest::mousePress(window, Qt::RightButton, {}, at);
            QTest::mouseRelease(window, Qt::RightButton, {}, at, 20);
            return waitFor([&] { return form->browserView()->lastContextMenuRequest() != nullptr; },
                           500);
        }));
        // The click may have opened a menu of its own; it is closed before a separate one is built
        // for inspection.
        if (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
        std::unique_ptr<QMenu> menu(form->createContextMenu(QPoint(20, 20)));
        EXPECT_FALSE(menu->actions().isEmpty());
        QStringList texts;
        QList<int> ids;
        for (QAction* action : menu->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            // An action without data gives 0, so ids has one entry per action, separators
            // included, and stays aligned with texts.
            ids << action->data().toInt();
        }
        for (auto removed :
             {QWebEnginePage::Back, QWebEnginePage::Forward, QWebEnginePage::ReloadAndBypassCache,
              QWebEnginePage::Stop, QWebEnginePage::ViewSource}) {
            // Compares action pointers, so the check does not depend on the language of the menu
            // texts.
            EXPECT_FALSE(menu->actions().contains(form->page()->action(removed)));
        }
        if (flag) {
            // The window's own entries come last, after a separator. With seven actions, texts
            // from index 3 are the separator and three entries, and ids from index 4 are the
            // numbers of those three.
            ASSERT_GE(texts.size(), 4);
            EXPECT_EQ(texts.mid(texts.size() - 4),
                      (QStringList{"-", "重新加载", "拷贝界面", "检查元素"}));
            EXPECT_EQ(ids.mid(ids.size() - 3), (QList<int>{102, 26501, 26502}));
        } else {
            EXPECT_FALSE(texts.contains(QStringLiteral("拷贝界面")));
            EXPECT_FALSE(texts.contains(QStringLiteral("检查元素")));
        }
        // The menu goes before the window: if the window were its parent, deleting the window
        // first would free the menu, and the unique_ptr would free it again.
        menu.reset();
        delete form;
    }
}

TEST_F(BrowserWindowTest, DeveloperToolsDockRightAndBottomAtAQuarter) {
    auto* form = openForm(server.url("/page"));
    int finished = 0, failed = 0;
    ASSERT_TRUE(settled(form, finished, failed));
    // The sizes checked below derive from this one: 800 / 4 gives a width of 200 and 600 / 4 a
    // height of 150, each accepted within 8 pixels. Toggling the side in use closes the tools;
    // toggling the other side moves them.
    form->resize(800, 600);
    form->toggleDevTools(DevToolsDock::Side::Right);  // F12: right
    ASSERT_TRUE(waitFor([&] { return form->isDevToolsShown(); }));
    EXPECT_TRUE(form->isDevToolsOnRight());
    EXPECT_NEAR(form->devToolsArea()->width(), 800 / 4, 8);
    form->toggleDevTools(
        DevToolsDock::Side::Bottom);  // Ctrl+F12 while open on the right: moves to the bottom
    ASSERT_TRUE(waitFor([&] { return !form->isDevToolsOnRight() && form->isDevToolsShown(); }));
    // The condition above may hold for just a moment during the move, so the tools are checked
    // again after things have settled.
    test::spin(100);
    EXPECT_TRUE(form->isDevToolsShown());
    form->toggleDevTools(DevToolsDock::Side::Bottom);  // Ctrl+F12 again: closes
    ASSERT_TRUE(waitFor([&] { return !form->isDevToolsShown(); }));
    form->toggleDevTools(
        DevToolsDock::Side::Bottom);  // opens at the bottom at a quarter of the height
    ASSERT_TRUE(waitFor([&] { return form->isDevToolsShown(); }));
    EXPECT_NEAR(form->devToolsArea()->height(), 600 / 4, 8);
}

TEST_F(BrowserWindowTest, BlankLinkOpensASeparateWindowWithItsOwnCookies) {
    auto* opener = openForm(server.url("/links"));
    int finished = 0, failed = 0;
    ASSERT_TRUE(settled(opener, finished, failed));
    evaluate(opener, "document.getElementById('blank').click()");
    std::vector<BrowserWindow*> others;
    // Waiting for the title makes sure that the linked document has loaded before its cookies are
    // read.
    ASSERT_TRUE(waitFor([&] {
        others = otherWindows({opener});
        return others.size() == 1 && others[0]->browserExists() &&
               others[0]->windowTitle() == QStringLiteral("cookie");
    }));
    BrowserWindow* opened = others[0];
    EXPECT_FALSE(qobject_cast<PopupWindow*>(opened));
    EXPECT_NE(opened->profile(), opener->profile());
    EXPECT_EQ(evaluate(opener, "document.cookie").toString(), QStringLiteral("opener=1"));
    EXPECT_EQ(evaluate(opened, "document.cookie").toString(), QString());
    EXPECT_EQ(opener->page()->url().path(), QStringLiteral("/links"));
}

TEST_F(BrowserWindowTest, ScriptPopupTakesTheRequestedPlaceAndSize) {
    auto* opener = openForm(server.url("/page"));
    int finished = 0, failed = 0;
    ASSERT_TRUE(settled(opener, finished, failed));
    // browserArea is the expected area of the page, not the requested one: the second row asks for
    // a width of 60 and gets 100, while its place and height stay as asked.
    const struct {
        const char* features;
        QRect browserArea;
    } cases[] = {
        {"left=100,top=50,width=300,height=200", QRect(100, 50, 300, 200)},
        {"left=100,top=50,width=60,height=200", QRect(100, 50, 100, 200)},
    };
    for (const auto& c : cases) {
        // Popups of earlier rounds are still open. They have to be known here, or the search below
        // would find more than one new window in the second round.
        std::vector<BrowserWindow*> known = {opener};
        for (auto* w : otherWindows({})) {
            known.push_back(w);
        }
        // The numbered places are filled by number, so %2, the window name, becomes the width:
        // "300", then "100". Different names matter because window.open reuses a window whose name
        // it already knows. The final 1 keeps the window object from being the script's result.
        evaluate(opener, QStringLiteral("window.open('/other','%2','%1'); 1")
                             .arg(c.features, QString::number(c.browserArea.width())));
        std::vector<BrowserWindow*> popups;
        ASSERT_TRUE(waitFor([&] {
            popups = otherWindows(known);
            return popups.size() == 1 && popups[0]->browserExists();
        }));
        auto* popup = qobject_cast<PopupWindow*>(popups[0]);
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->profile(), opener->profile());  // the opener's profile
        // The result is ignored on purpose: this allows time for the layout, and the assertion
        // below reports the actual size if it never fits.
        waitFor([&] { return popup->browserView()->size() == c.browserArea.size(); });
        ASSERT_EQ(popup->browserView()->size(), c.browserArea.size())
            << popup->size().width() << "x" << popup->size().height();
        EXPECT_EQ(popup->pos(), c.browserArea.topLeft()) << c.features;
        ASSERT_TRUE(waitFor([&] { return popup->windowTitle() == QStringLiteral("other"); }));
    }
}

TEST_F(BrowserWindowTest, TwoQuickClosesStartOneBrowserClose) {
    auto* form = openForm(server.url("/page"));
    ASSERT_TRUE(waitFor([&] { return windows().count() == 1; }));
    // Becomes null when the window is destroyed, so the end of the close can be seen without
    // touching a dangling pointer.
    QPointer<BrowserWindow> guard(form);
    EXPECT_FALSE(form->close());  // refused until the browser has closed
    EXPECT_TRUE(form->isClosing());
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(guard);
    ASSERT_TRUE(waitFor([&] { return guard.isNull(); }));
    EXPECT_EQ(windows().count(), 0);
}

TEST_F(BrowserWindowTest, CloseBeforeTheBrowserExistsStillCloses) {
    auto* form = new BrowserWindow(browser());
    QPointer<BrowserWindow> guard(form);
    form->setUrl(QString::fromStdString(server.url("/slow")));
    // This window was never shown, and nothing has waited for its browser, so the close must also
    // finish from that early state.
    form->close();
    ASSERT_TRUE(waitFor([&] { return guard.isNull(); }));
    // And one closed while its page is still loading.
    auto* loading = openForm(server.url("/slow"));
    QPointer<BrowserWindow> loadingGuard(loading);
    ASSERT_TRUE(waitFor([&] { return loading->browserExists(); }));
    loading->close();
    ASSERT_TRUE(waitFor([&] { return loadingGuard.isNull(); }));
}

TEST_F(BrowserWindowTest, CloseAllClosesTheOthersThenTheMainWindow) {
    auto* mainForm = openForm(server.url("/page"));
    windows().setMainWindow(mainForm);
    QPointer<BrowserWindow> mainGuard(mainForm);
    QPointer<BrowserWindow> a(openForm(server.url("/other")));
    QPointer<BrowserWindow> b(openForm(server.url("/other")));
    ASSERT_TRUE(waitFor([&] { return windows().count() == 3; }));
    std::vector<QString> order;
    for (auto* w : {mainForm, a.data(), b.data()}) {
        // destroyed comes from the QObject destructor, when the BrowserWindow part is already
        // gone; w is therefore compared as an address and not dereferenced.
        QObject::connect(w, &QObject::destroyed, [&order, w, mainForm] {
            order.push_back(w == mainForm ? "main" : "other");
        });
    }
    windows().closeAll();
    ASSERT_TRUE(waitFor([&] { return mainGuard.isNull() && a.isNull() && b.isNull(); }));
    EXPECT_EQ(order, (std::vector<QString>{"other", "other", "main"}));
}

TEST_F(BrowserWindowTest, LookupByMainFrameNameIsExact) {
    // The pages report their names through the page API's script, which only documents of the
    // dashboard's origin get.
    api().dashboard().set(Origin::fromUrl(server.url("/")));
    auto* opener = openForm(server.url("/named"));
    int finished = 0, failed = 0;
    ASSERT_TRUE(settled(opener, finished, failed));
    evaluate(opener, "window.open('/page','Viewer','width=300,height=200'); 1");
    ASSERT_TRUE(waitFor([&] { return windows().count() == 2; }));
    BrowserWindow* popup = nullptr;
    // The page reports its name some time after the window is registered, so the lookup is
    // repeated until it succeeds.
    ASSERT_TRUE(waitFor([&] { return (popup = windows().windowNamed("Viewer")) != nullptr; }));
    EXPECT_NE(popup, opener);
    EXPECT_EQ(windows().windowNamed("viewer"), nullptr);
    EXPECT_EQ(windows().windowNamed("inner"), nullptr);  // a sub-frame is not a window
    // From another thread, as the bridge dispatcher asks.
    auto fromThread =
        std::async(std::launch::async, [this] { return windows().windowNamed("Viewer"); });
    // Polling with a zero timeout leaves this thread free to handle events. A plain get() would
    // block it, and a lookup that needed an answer from this thread would then never return.
    ASSERT_TRUE(waitFor([&] {
        return fromThread.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
    }));
    EXPECT_EQ(fromThread.get(), popup);
}

TEST_F(BrowserWindowTest, HostilePagesLeaveEveryWindowClosable) {
    // Forty popups with distinct names and absurd geometry: i = 0 asks for left 99999 and width
    // 100000, i = 1 for left -5000 and width -20.
    server.page("/flood",
                "<html><body><script>for(var i=0;i<40;i++){window.open('/other','w'+i,"
                "'left='+(i%2?-5000:99999)+',top=-100,width='+(i%3?-20:100000)+',height=50');}"
                "</script></body></html>");
    auto* opener = openForm(server.url("/flood"));
    // Half of the forty windows is enough to go on; the assertion after the wait reports the count
    // if fewer came.
    waitFor([&] { return windows().count() >= 20; }, 20000);
    ASSERT_GE(windows().count(), 20);
    // A render process that dies shows the error panel instead of a dead window.
    auto* victim = openForm(server.url("/page"));
    // The process id must be above 0 before it is used: kill with 0 signals the caller's whole
    // process group, this test included.
    ASSERT_TRUE(
        waitFor([&] { return victim->browserExists() && victim->page()->renderProcessPid() > 0; }));
    ::kill(static_cast<pid_t>(victim->page()->renderProcessPid()), SIGKILL);
    ASSERT_TRUE(waitFor([&] { return victim->isErrorPanelShown(); }));
    windows().setMainWindow(opener);
    QPointer<BrowserWindow> guard(opener);
    windows().closeAll();
    waitFor([&] { return guard.isNull() && windows().count() == 0; }, 60000);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(windows().count(), 0);
    // Has entries to report just when the close above did not finish; it then names the state each
    // remaining window is stuck in.
    for (const auto& form : windows().all()) {
        ADD_FAILURE() << "left open: " << (form ? form->url().toStdString() : "gone")
                      << " closing=" << (form && form->isClosing())
                      << " canClose=" << (form && form->canClose());
    }
}

}  // namespace
}  // namespace kavrin
