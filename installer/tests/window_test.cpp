// The real installer window, driven offscreen: its layout, one whole installation from the
// real installer file, an error box, and the folder browser.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "core/text/json_text.h"
#include "installer/install_window.h"
#include "installer/installation.h"
#include "installer/shortcuts.h"
#include "installer/tests/installer_support_posix.h"
#include "support/temp_dir.h"

// Readable failure messages for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << text.toStdString();
}

namespace kavrin::installer {
namespace {

using test::ScopedEnv;

// Runs `action` on the first modal window that appears, from inside its event loop.
void whenModalAppears(std::function<void(QWidget*)> action) {
    // The timer has no parent and outlives this call. It keeps looking every 20 ms and deletes
    // itself after the first modal window.
    auto* timer = new QTimer;
    // Call this before the click that opens the window, because that click does not return while
    // the window is open. Its event loop still delivers timeouts, which is how the action gets its
    // turn. The action has to close the window, or the click would never come back.
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before the action, which may itself run events and would otherwise be
            // entered again. deleteLater is needed because the timer is still sending its signal
            // here.
            timer->stop();
            timer->deleteLater();
            action(modal);
        }
    });
    timer->start(20);
}

// The order of the members matters. dir comes first because the others are built from its path,
// and form comes last so that the window is destroyed while the changed environment is still in
// force.
class InstallerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // copy_file does not create missing folders.
        std::filesystem::create_directories(dir / "download");
        std::filesystem::copy_file(KAVRIN_INSTALLER, installer);
        // The window is given the copy, so whatever it derives from the installer's path stays in
        // the temporary folder. HOME and the XDG settings are already replaced, since members are
        // built before SetUp runs.
        form = std::make_unique<InstallWindow>(installer);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    // Widgets are looked up by object name, so renaming one in the window breaks these tests. A
    // name that is not found is reported here, with the name in the message.
    template <typename T>
    T* child(const char* name) {
        T* widget = form->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    kavrin::test::TempDir dir;
    ScopedEnv home{"HOME", (dir / "home").string()};
    ScopedEnv config{"XDG_CONFIG_HOME", (dir / "home" / "config").string()};
    ScopedEnv data{"XDG_DATA_HOME", (dir / "home" / "data").string()};
    const std::filesystem::path installer = dir / "download" / "hxKavrinInstall";
    std::unique_ptr<InstallWindow> form;
};

TEST_F(InstallerWindow, ShowsTheControlsWithTheirDefaults) {
    EXPECT_EQ(form->windowTitle(), "澄衡产线视窗系统 - 安装程序");
    EXPECT_EQ(form->size(), QSize(553, 198));
    // Equal limits mean that the user cannot resize the window.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(form->windowFlags() & Qt::WindowMinimizeButtonHint);

    EXPECT_EQ(child<QGroupBox>("settingsGroup")->title(), "安装配置");
    EXPECT_EQ(child<QGroupBox>("settingsGroup")->geometry(), QRect(9, 8, 536, 129));
    // Qt gives positions relative to the parent widget, so coordinates of widgets with different
    // parents cannot be compared directly.
    const struct {
        const char* name;
        QString text;
        QPoint position;
    } labels[] = {{"pathLabel", "安装路径", {20, 29}},
                  {"hostLabel", "服务端地址", {8, 59}},
                  {"portLabel", "服务端端口", {8, 89}},
                  {"statusLabel", "", {17, 143}}};
    for (const auto& l : labels) {
        EXPECT_EQ(child<QLabel>(l.name)->text(), l.text) << l.name;
        EXPECT_EQ(child<QLabel>(l.name)->pos(), l.position) << l.name;
    }
    const struct {
        const char* name;
        QRect geometry;
    } edits[] = {{"pathEdit", {74, 25, 368, 20}},
                 {"hostEdit", {74, 55, 368, 20}},
                 {"portEdit", {74, 85, 368, 20}}};
    for (const auto& e : edits) {
        EXPECT_EQ(child<QLineEdit>(e.name)->geometry(), e.geometry) << e.name;
        EXPECT_EQ(child<QLineEdit>(e.name)->maxLength(), 32767) << e.name;  // Qt's "no limit"
    }
    EXPECT_EQ(child<QPushButton>("browseButton")->text(), "浏览");
    EXPECT_EQ(child<QPushButton>("browseButton")->geometry(), QRect(448, 23, 75, 25));
    EXPECT_EQ(child<QPushButton>("installButton")->text(), "立即安装");
    EXPECT_EQ(child<QPushButton>("installButton")->geometry(), QRect(448, 54, 75, 51));
    EXPECT_EQ(child<QProgressBar>("progressBar")->geometry(), QRect(17, 162, 515, 17));
    EXPECT_EQ(child<QProgressBar>("progressBar")->value(), 0);

    // The defaults: the shipped settings resource and a folder of the user's own.
    EXPECT_EQ(child<QLineEdit>("hostEdit")->text(), KAVRIN_DEFAULT_HOST);
    EXPECT_EQ(child<QLineEdit>("portEdit")->text(), "9280");
    // The default folder hangs on HOME alone: XDG_DATA_HOME points to home/data in this test and
    // does not show in the path.
    EXPECT_EQ(child<QLineEdit>("pathEdit")->text(),
              QString::fromStdString((dir / "home" / ".local" / "opt" / "HXKavrin").string()));

    // The autostart check box below the port, ticked.
    EXPECT_EQ(child<QCheckBox>("autostartCheck")->text(), "开机自动启动");
    EXPECT_EQ(child<QCheckBox>("autostartCheck")->geometry(), QRect(74, 108, 120, 16));
    EXPECT_TRUE(child<QCheckBox>("autostartCheck")->isChecked());

    // Tab order: address, port, path, browse, install, autostart.
    QApplication::setActiveWindow(form.get());
    child<QLineEdit>("hostEdit")->setFocus();
    // The first name is repeated at the end to check that Tab leads from the last control back to
    // the first.
    const char* order[] = {"hostEdit",      "portEdit",       "pathEdit", "browseButton",
                           "installButton", "autostartCheck", "hostEdit"};
    // Each turn checks the focus first and then presses Tab for the next one.
    for (const char* name : order) {
        EXPECT_EQ(QApplication::focusWidget(), child<QWidget>(name)) << name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

TEST_F(InstallerWindow, InstallsWhenTheButtonIsPressed) {
    // Neither folder exists yet, and the name has a space, so creating nested folders and handling
    // the space are tested too.
    const auto folder = dir / "chosen" / "HX Kavrin";
    child<QLineEdit>("pathEdit")->setText(QString::fromStdString(folder.string()));
    child<QLineEdit>("hostEdit")->setText("192.168.7.8");
    child<QLineEdit>("portEdit")->setText("9300");

    // While the extraction runs the window stays live; a second press starts nothing.
    auto* button = child<QPushButton>("installButton");
    auto* status = child<QLabel>("statusLabel");
    QStringList seenWhileBusy;
    int secondPresses = 0;
    QTimer watcher;
    bool unguardedExtraction = false;
    // This runs inside the click below, whenever the installation lets Qt process events. It plays
    // an impatient user and notes what the window shows meanwhile.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // An extraction still under way must keep the window in its busy state.
        if (status->text().startsWith("正在释放") &&
            (!form->isInstalling() || button->isEnabled())) {
            unguardedExtraction = true;
        }
        if (form->isInstalling()) {
            seenWhileBusy << status->text();
            EXPECT_FALSE(button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
            // Calls the slot directly, which a disabled button cannot prevent, so the window
            // itself must refuse a second installation.
            QMetaObject::invokeMethod(form.get(), "install");  // even past the button
            ++secondPresses;
        }
    });
    // With an interval of 0 the timer fires each time the event loop has nothing else to do.
    watcher.start(0);
    // Returns only when the installation has ended, so the checks below see the final state.
    QTest::mouseClick(button, Qt::LeftButton);
    watcher.stop();

    EXPECT_FALSE(form->isInstalling());
    // Shows that the watcher really ran during the installation; otherwise its checks would have
    // passed without testing anything.
    EXPECT_GT(secondPresses, 0);
    EXPECT_FALSE(unguardedExtraction);
    ASSERT_FALSE(seenWhileBusy.isEmpty());
    EXPECT_TRUE(seenWhileBusy.front().startsWith("正在释放"))
        << seenWhileBusy.front().toStdString();
    EXPECT_EQ(status->text(), "安装完成");
    EXPECT_TRUE(button->isEnabled());
    // The bar goes back to 0 after success and does not stay full.
    EXPECT_EQ(child<QProgressBar>("progressBar")->value(), 0);

    // Everything listed in the payload archive must exist in the chosen folder.
    for (const auto& name : test::entryNames(KAVRIN_PAYLOAD)) {
        EXPECT_TRUE(std::filesystem::exists(folder / name)) << name;
    }
    EXPECT_FALSE(std::filesystem::exists(temporaryArchivePath(installer)));
    const auto record = folder / "res" / "local" / "IMServerConf";
    // The record is waited for, since it need not be there at the moment the click returns.
    ASSERT_TRUE(test::waitForFile(record));
    const std::string text = test::readBytes(record);
    // The JSON is the part before the first CRLF. Without a CRLF, find gives npos and the whole
    // text is parsed.
    const Json stored = Json::parse(text.substr(0, text.find("\r\n")));
    EXPECT_EQ(stored["IP"], "192.168.7.8");
    // The port is stored as a string, not as a number.
    EXPECT_EQ(stored["port"], "9300");
    const std::string shortcut = std::string(kShortcutName) + ".desktop";
    // The changed configuration folder holds no user-dirs.dirs, so the desktop is the fallback
    // below HOME, while the menu entry follows XDG_DATA_HOME.
    EXPECT_TRUE(std::filesystem::exists(dir / "home" / "Desktop" / shortcut));
    EXPECT_TRUE(std::filesystem::exists(dir / "home" / "data" / "applications" / shortcut));
}

TEST_F(InstallerWindow, ErrorsAreShownInAMessageBox) {
    // The install path leads through a plain file, so creating the folder must fail.
    test::writeBytes(dir / "a-file", "a file where the folder must go");
    child<QLineEdit>("pathEdit")->setText(QString::fromStdString((dir / "a-file" / "x").string()));
    QString shown;
    whenModalAppears([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            shown = box->text();
            box->accept();
        } else {
            // Any other modal window is closed as well, so the test fails on the empty text and
            // does not hang.
            modal->close();
        }
    });
    QTest::mouseClick(child<QPushButton>("installButton"), Qt::LeftButton);
    EXPECT_TRUE(shown.startsWith("无法创建目录")) << shown.toStdString();
    EXPECT_EQ(child<QLabel>("statusLabel")->text(), "");  // the step that failed set no status
    EXPECT_TRUE(child<QPushButton>("installButton")->isEnabled());
    // A failed installation leaves no temporary archive behind.
    EXPECT_FALSE(std::filesystem::exists(temporaryArchivePath(installer)));
}

TEST_F(InstallerWindow, APortThatCannotWorkIsRefusedByName) {
    const auto folder = dir / "target";
    child<QLineEdit>("pathEdit")->setText(QString::fromStdString(folder.string()));
    // The highest port number is 65535.
    child<QLineEdit>("portEdit")->setText("70000");
    QString shown;
    whenModalAppears([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            shown = box->text();
            box->accept();
        } else {
            modal->close();
        }
    });
    QTest::mouseClick(child<QPushButton>("installButton"), Qt::LeftButton);
    EXPECT_TRUE(shown.contains("服务端端口") && shown.contains("70000")) << shown.toStdString();
    EXPECT_EQ(child<QLabel>("statusLabel")->text(), "");  // no step began
    // The port is checked before the disk is touched, so not even the target folder exists.
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(std::filesystem::exists(temporaryArchivePath(installer)));
}

TEST_F(InstallerWindow, FolderBrowserSetsThePathOrLeavesIt) {
    auto* path = child<QLineEdit>("pathEdit");
    path->setText("/before");
    std::filesystem::create_directories(dir / "picked");

    // Cancelling comes first: the path must keep its old text.
    whenModalAppears([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
    QTest::mouseClick(child<QPushButton>("browseButton"), Qt::LeftButton);
    EXPECT_EQ(path->text(), "/before");

    QString title;
    whenModalAppears([&](QWidget* modal) {
        title = modal->windowTitle();
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The folder was created above. With nothing else selected, accepting the dialog returns
        // the folder it shows.
        dialog->setDirectory(QString::fromStdString((dir / "picked").string()));
        static_cast<QDialog*>(dialog)->accept();  // public there, protected in QFileDialog
    });
    QTest::mouseClick(child<QPushButton>("browseButton"), Qt::LeftButton);
    EXPECT_EQ(title, "选择安装目录");
    EXPECT_EQ(path->text(), QString::fromStdString((dir / "picked").string()));
}

}  // namespace
}  // namespace kavrin::installer

int main(int argc, char** argv) {
    // Must be set before QApplication is built, which picks the platform then. A value from
    // outside is kept, so the tests can also be watched on a real screen.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Must exist before any widget does, and so before the tests run.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
