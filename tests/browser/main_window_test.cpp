/*
 * Checks the main window from its stored server record to the end of the whole program. Most tests
 * put a record into the item store through the page API, have getStartUrl turn it into an address
 * and let a MainWindow load that from a local server. The record has to be stored before the
 * window is made, because the address is worked out once, at construction. Where other windows or
 * scripts are involved, the window is also registered as the main one, which closing and script
 * calls depend on. The last test needs no fixture: it runs a copy of the real program as a process
 * of its own.
 */
#include <QCoreApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebEngineView>
#include <atomic>
#include <future>

#include "bridge_fixture.h"
#include "browser/appwindows/caption_bar.h"
#include "browser/appwindows/main_window.h"
#include "browser/appwindows/settings_dialog.h"
#include "core/api/page_api.h"
#include "core/settings/config_mode.h"
#include "core/settings/start_address.h"
#include "core/system/command_line.h"
#include "core/system/system_info.h"

namespace kavrin {
namespace {

using test::waitFor;

// Both servers answer the same path, /kavrin/, so changing just the port in the settings leads to
// the other one. The page title tells which of them answered.
class MainWindowTest : public test::BridgeFixture {
protected:
    void SetUp() override {
        BridgeFixture::SetUp();
        foreign.page("/kavrin/",
                     "<html><head><title>other server</title></head><body></body></html>");
    }
    void TearDown() override {
        // Removed before the base fixture ends, while api() can still be used, so that no test
        // reads the server record of the one before.
        api().rmItem(request());
        BridgeFixture::TearDown();
    }
    // The request naming the key alone, as rmItem and getItem take it; setItem needs the value
    // beside it.
    static std::string request() { return toJsonText(Json{{"key", kServerConfKey}}); }
    // The record is JSON text stored as a string inside the JSON request, so it is escaped here
    // and has to be parsed a second time when read back.
    void store(const std::string& record) {
        api().setItem(toJsonText(Json{{"key", kServerConfKey}, {"val", record}}));
    }
    // The port is written as a string, not a number, the form in which the settings dialog also
    // stores it. Call this before openMain().
    void storeServer(const test::TestServer& server) {
        store("{\"IP\":\"127.0.0.1\",\"port\":\"" + std::to_string(server.port()) +
              "\",\"currprotocol\":\"http\"}");
    }
    // Returns once a first load has finished. The signal is connected before show() so that a
    // quick load cannot end unnoticed.
    MainWindow* openMain() {
        const CommandLine params;
        auto* form = new MainWindow(browser(), getStartUrl(params, false, api().store()));
        windows().setMainWindow(form);
        int finished = 0;
        const auto c = QObject::connect(form, &BrowserWindow::loadFinished, [&] { ++finished; });
        form->show();
        EXPECT_TRUE(waitFor([&] { return finished > 0; }));
        // The handler writes to the local counter by reference, so it must be gone before this
        // function returns; later loads of the window would otherwise write to a dead variable.
        QObject::disconnect(c);
        return form;
    }
};

TEST_F(MainWindowTest, StartsFromTheStoredRecord) {
    store(R"({"IP":"h","port":"8443","currprotocol":"https"})");
    const CommandLine params;
    auto* form = new MainWindow(browser(), getStartUrl(params, false, api().store()));
    EXPECT_EQ(form->url(), QStringLiteral("https://h:8443/kavrin/#/"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("澄衡产线视窗系统"));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(form->minimumSize(), QSize(1000, 700));
    EXPECT_EQ(form->size(), QSize(1100, 750));
    delete form;
}

// The pictures keep their distance from the right edge. Close is 34 wide and touches it: x is 1100
// - 34 = 1066 at first and 1300 - 34 = 1266 after the resize. Extra starts four such widths from
// the edge, at 1300 - 136 = 1164.
TEST_F(MainWindowTest, CaptionPicturesFollowTheRightEdgeAndSwap) {
    storeServer(dashboard);
    auto* form = openMain();
    CaptionBar* bar = form->captionBar();
    EXPECT_EQ(bar->picture(Picture::Close)->geometry(), QRect(1066, -1, 34, 26));
    form->resize(1300, 750);
    EXPECT_EQ(bar->picture(Picture::Close)->x(), 1266);
    EXPECT_EQ(bar->picture(Picture::Extra)->x(), 1300 - 136);
    EXPECT_EQ(bar->picture(Picture::CloseHover)->toolTip(), QStringLiteral("关闭"));
    // The signals are emitted by hand, so no real pointer is needed. Entering a picture swaps in
    // its hover twin, and the click has to come from that twin, as it would lie under the pointer
    // by then.
    emit bar->picture(Picture::Maximise)->entered(Picture::Maximise);
    EXPECT_TRUE(bar->picture(Picture::MaximiseHover)->isVisible());
    emit bar->picture(Picture::MaximiseHover)->clicked(Picture::MaximiseHover);
    // Maximising may take effect only after the window system has answered, so the state is waited
    // for before the pictures are checked.
    ASSERT_TRUE(waitFor([&] { return form->isMaximized(); }));
    EXPECT_TRUE(bar->picture(Picture::Restore)->isVisible());
    EXPECT_FALSE(bar->picture(Picture::Maximise)->isVisible());
    // The page shows inside the frame and strip, never the loading panel.
    EXPECT_EQ(form->browserView()->mapTo(form, QPoint(0, 0)), QPoint(1, 24));
    EXPECT_FALSE(form->isErrorPanelShown());
}

TEST_F(MainWindowTest, SettingsDialogStoresAndReloads) {
    storeServer(dashboard);
    auto* form = openMain();
    const QString before = form->url();
    {
        SettingsDialog dialog(*form);
        EXPECT_EQ(dialog.portEdit()->text(), QString::number(dashboard.port()));
        EXPECT_TRUE(dialog.httpButton()->isChecked());
        // An empty address is refused with a message, and the dialog stays.
        dialog.hostEdit()->setText(QStringLiteral("  "));
        QString message;
        // Scheduled before save(), which does not return while its message box is open. The timer
        // fires inside the box's own event loop, keeps the text and accepts the box; set up
        // afterwards, it would never get its turn.
        QTimer::singleShot(200, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                message = box->text();
                box->accept();
            }
        });
        dialog.save();
        EXPECT_EQ(message, QStringLiteral("IM服务器地址不能为空！"));
        // Zero means the dialog has not been accepted, so nothing was taken over from the blank
        // address.
        EXPECT_EQ(dialog.result(), 0);
        dialog.hostEdit()->setText(QStringLiteral("127.0.0.1"));
        dialog.portEdit()->setText(QString::number(foreign.port()));
        dialog.save();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    ASSERT_TRUE(waitFor([&] { return form->page()->title() == QStringLiteral("other server"); }));
    // url() keeps the address the window was made with even though the page has moved to the other
    // server, which is why the wait above looks at the title.
    EXPECT_EQ(form->url(), before);
    // Two parses: the outer one opens the reply of getItem, the inner one the record held as text
    // in its content.
    const Json stored =
        parseJsonOrNull(parseJsonOrNull(api().getItem(request()))["content"].get<std::string>());
    EXPECT_EQ(stored,
              Json::parse("{\"IP\":\"127.0.0.1\",\"port\":\"" + std::to_string(foreign.port()) +
                          "\",\"currprotocol\":\"http\"}"));
    // The new server is the dashboard now: its pages may use the page API.
    eval(form, "window.__r=hxapi.MD5Sync('abc')");
    // The digest of "abc" in upper-case hex, which the page can only have got from the page API.
    EXPECT_EQ(eval(form, "window.__r").toString(),
              QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
}

// The first load must fail, so that a new try of the old address is due when the settings change.
// Saving the dialog has to drop that try together with the address.
TEST_F(MainWindowTest, SettingsUsedWhileTheDashboardIsDownLeaveOneAddressToTry) {
    const int downPort = test::refusedPort();
    store("{\"IP\":\"127.0.0.1\",\"port\":\"" + std::to_string(downPort) +
          "\",\"currprotocol\":\"http\"}");
    const CommandLine params;
    auto* form = new MainWindow(browser(), getStartUrl(params, false, api().store()));
    windows().setMainWindow(form);
    int failed = 0;
    QObject::connect(form, &BrowserWindow::loadFailed, [&] { ++failed; });
    form->show();
    ASSERT_TRUE(waitFor([&] { return failed > 0; }));
    {
        SettingsDialog dialog(*form);
        dialog.portEdit()->setText(QString::number(foreign.port()));
        dialog.save();
    }
    ASSERT_TRUE(waitFor([&] { return form->page()->title() == QStringLiteral("other server"); }));
    // The address that failed is not tried behind the new one.
    test::TestServer late;
    // Atomic because the server's handler runs on another thread than the test.
    std::atomic<int> asked{0};
    late.routes().Get("/kavrin/", [&](const httplib::Request&, httplib::Response& res) {
        ++asked;
        res.set_content("<title>late</title>", "text/html");
    });
    // Takes over the very port that refused before, and only after the new page is showing. A
    // leftover try of the old address would now succeed, raise the count and replace the title
    // with "late".
    late.start(downPort);
    // The wait must outlast the pause between two tries, or a leftover one would go unnoticed.
    test::spin(4000);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(form->page()->title(), QStringLiteral("other server"));
}

// The main window goes last. The guards turn null when their windows are destroyed, and the
// recorded order shows both others gone before it.
TEST_F(MainWindowTest, ClosingTheMainWindowClosesTheOthersFirst) {
    storeServer(dashboard);
    auto* form = openMain();
    QPointer<MainWindow> mainGuard(form);
    QPointer<BrowserWindow> a(open(dashboard.url("/plain")));
    QPointer<BrowserWindow> b(open(dashboard.url("/plain")));
    ASSERT_EQ(windows().count(), 3);
    std::vector<std::string> order;
    for (QWidget* w : {static_cast<QWidget*>(form), static_cast<QWidget*>(a.data()),
                       static_cast<QWidget*>(b.data())}) {
        // Whether the window is the main one is worked out now and captured by value, because
        // destroyed is emitted when the object can no longer be used as a window.
        QObject::connect(w, &QObject::destroyed, [&order, isMain = (w == form)] {
            order.push_back(isMain ? "main" : "other");
        });
    }
    // The first close is refused: the main window stays until the others are gone, then goes
    // without a second call.
    EXPECT_FALSE(form->close());
    ASSERT_TRUE(waitFor([&] { return mainGuard.isNull(); }));
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_EQ(order, (std::vector<std::string>{"other", "other", "main"}));
}

// An empty name means the main window, and a frame name that matches nothing falls back to the top
// document, so the "root" script lands in the main page. Names are matched with case: "Viewer" is
// found, "viewer" is not.
TEST_F(MainWindowTest, ExecScriptReachesNamedWindowsAndFrames) {
    storeServer(dashboard);
    auto* form = openMain();
    eval(form, "window.open('/kavrin/','Viewer','width=300,height=200'); 1");
    ASSERT_TRUE(waitFor([&] { return windows().windowNamed("Viewer") != nullptr; }));
    BrowserWindow* viewer = windows().windowNamed("Viewer");
    // The inner frame has to exist before a script is addressed to it by name.
    ASSERT_TRUE(waitFor([&] { return eval(viewer, "window.frames.length").toInt() == 1; }));
    // Runs execScript on a thread of its own while waitFor keeps this thread's events going.
    // Called here directly, it would hold up the event loop that the windows need until it
    // returned.
    auto call = [this](const Json& request) {
        auto result = std::async(std::launch::async, [this, request] {
            return parseJsonOrNull(api().execScript(toJsonText(request)));
        });
        EXPECT_TRUE(waitFor([&] {
            // A wait of zero only polls, so the event loop is not blocked.
            return result.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready;
        }));
        return result.get();
    };
    EXPECT_EQ(call({{"name", "Viewer"}, {"script", "window.hit='top'"}})["errcode"], 0);
    EXPECT_EQ(call({{"name", "Viewer"},
                    {"script", "window.hit='inner'"},
                    {"frameName", "inner"}})["errcode"],
              0);
    EXPECT_EQ(
        call({{"name", ""}, {"script", "window.hit='root'"}, {"frameName", "nothing"}})["errcode"],
        0);
    // Even a script that throws gives errcode 0: the code tells that the window was found, not how
    // the script fared.
    EXPECT_EQ(call({{"name", "Viewer"}, {"script", "throw new Error('x')"}})["errcode"], 0);
    const Json missing = call({{"name", "viewer"}, {"script", "1"}});
    EXPECT_EQ(missing["errcode"], 1);
    EXPECT_EQ(missing["errmsg"], "名称为“viewer”的窗口不存在");
    EXPECT_EQ(call({{"name", "Root"}, {"script", "1"}})["errcode"], 1);
    ASSERT_TRUE(waitFor([&] { return eval(viewer, "window.hit").toString() == "top"; }));
    EXPECT_EQ(eval(viewer, "window.frames[0].hit").toString(), QStringLiteral("inner"));
    EXPECT_EQ(eval(form, "window.hit").toString(), QStringLiteral("root"));
}

// The program runs twice from one folder. The first run is given the address and port and ends by
// itself; the second gets neither, so it finds the test server through what the first left behind.
// The page it loads then calls exitApp.
TEST(ProgramProcess, ExitAppEndsTheProgramWithCodeZero) {
    test::TestServer server;
    server.page("/kavrin/",
                "<html><body><script>setTimeout(function(){hxapi.exitApp();},300);"
                "</script></body></html>");
    server.start();
    QTemporaryDir dir;
    // The names are appended directly, so the folder text must end with a separator.
    const QString bin = QString::fromStdString(exeFolder());
    for (const char* name : {"HXKavrin", "libhxkavrin_browser.so"}) {
        ASSERT_TRUE(QFile::copy(bin + name, dir.filePath(name)));
    }
    const QString program = dir.filePath("HXKavrin");
    ASSERT_EQ(QProcess::execute(
                  program, {"cmd=10080", "ip=127.0.0.1",
                            QStringLiteral("port=%1").arg(server.port()), "upass=secret-Pa55"}),
              0);
    QProcess process;
    // Error output is merged in, so the search for the password covers both channels.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {"upass=secret-Pa55"});
    ASSERT_TRUE(process.waitForStarted());
    ASSERT_TRUE(process.waitForFinished(60000));
    // Checked beside the exit code, which means nothing after a crash.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    // The password reaches neither the output nor the engine log.
    EXPECT_FALSE(process.readAll().contains("secret-Pa55"));
    QFile log(dir.filePath("debug.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    // An empty log would make the check for the password pass without proving anything.
    EXPECT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.contains("secret-Pa55"));
}

}  // namespace
}  // namespace kavrin
