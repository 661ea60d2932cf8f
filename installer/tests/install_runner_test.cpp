// What an install window is told of a run, against real installer files and the real payload.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/system/utf8_path.h"
#include "installer/install_runner.h"
#include "installer/shortcuts.h"
#include "installer/tests/installer_support.h"
#include "installer/tests/test_installer.h"
#include "support/temp_dir.h"

namespace kavrin::installer {
namespace {

// Records what the runner shows; while events are handled, it presses install again.
class RecordingView : public InstallView {
public:
    std::vector<std::string> events;
    // Not owned. It points at the runner local to the fixture's install() and is valid only while
    // that call lasts, which is when the events are handled.
    InstallRunner* runner = nullptr;
    // Names a folder of its own, so a nested run that did start would leave a trace on disk.
    InstallRequest pressedAgain;
    ShortcutFolders shortcuts;
    int nestedPresses = 0;

    void setBusy(bool busy) override { events.push_back(busy ? "busy" : "idle"); }
    void showStatus(const std::string& text) override {
        // Repeats of the same status collapse into one event, so the tests don't depend on how
        // often the runner shows it.
        if (events.empty() || events.back() != "status " + text) {
            events.push_back("status " + text);
        }
    }
    // Progress is checked against its maximum but kept out of the events, whose number and order
    // the tests compare.
    void showProgress(const BarProgress& bar) override {
        EXPECT_LE(bar.position, bar.maximum);
        lastBar = bar;
    }
    // Plays a user who presses install again during the run. The runner must call itself running
    // here and ignore the nested request; the counter rises after that call has returned.
    void handlePendingEvents() override {
        EXPECT_TRUE(runner->running());
        runner->install(pressedAgain, shortcuts);
        ++nestedPresses;
    }
    void showError(const std::string& text) override { events.push_back("error " + text); }

    BarProgress lastBar;
};

class InstallRunnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "download");
        view.shortcuts = {dir / "home" / "Desktop", dir / "home" / "applications"};
        view.pressedAgain = {pathToUtf8(dir / "second"), "h", "1"};
    }
    // Runs one installation on a new runner while the view and its events stay. The call is
    // synchronous: the runner must be idle again when install returns.
    void install(const std::filesystem::path& installer, const std::filesystem::path& folder) {
        const InstallerResources resources(installer);
        InstallRunner runner(resources, installer, view);
        view.runner = &runner;
        runner.install({pathToUtf8(folder), "10.0.0.1", "9280"}, view.shortcuts);
        EXPECT_FALSE(runner.running());
    }
    long count(const std::string& event) const {
        return std::count(view.events.begin(), view.events.end(), event);
    }

    kavrin::test::TempDir dir;
    RecordingView view;
};

TEST_F(InstallRunnerTest, OneRunFromBusyToIdleAndNoSecondOneInsideIt) {
    const auto installer = test::makeTestInstaller(dir / "download");
    install(installer, dir / "HX Kavrin");

    ASSERT_GE(view.events.size(), 3u);
    EXPECT_EQ(view.events.front(), "busy");
    EXPECT_EQ(view.events.back(), "idle");
    // The index is in range because the assertion above ends the test when there are fewer than
    // three events.
    EXPECT_EQ(view.events[view.events.size() - 2], std::string("status ") + kStatusDone);
    EXPECT_EQ(count("busy"), 1);
    EXPECT_EQ(std::count_if(view.events.begin(), view.events.end(),
                            [](const std::string& e) { return e.rfind("error", 0) == 0; }),
              0);
    // The extraction showed its entries and handled events; the presses inside started nothing.
    const auto unzipping = std::string("status ") + kStatusUnzipping;
    // Looks for a status longer than the bare unzipping text, which shows that details of an entry
    // were added to it.
    EXPECT_TRUE(std::any_of(view.events.begin(), view.events.end(), [&](const std::string& e) {
        return e.rfind(unzipping, 0) == 0 && e.size() > unzipping.size();
    }));
    // Without at least one nested press, the check for the missing "second" folder would pass
    // without testing anything.
    EXPECT_GT(view.nestedPresses, 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "second"));
    for (const auto& name : test::entryNames(test::realPayload())) {
        EXPECT_TRUE(std::filesystem::exists(dir / "HX Kavrin" / name)) << name;
    }
}

TEST_F(InstallRunnerTest, AFailureIsShownAfterTheButtonsAreBackAndTheNextPressRunsAgain) {
    // A file that carries no resources: the first step fails.
    const auto installer = dir / "download" / "not-a-program.exe";
    test::writeBytes(installer, std::string(64, 'x'));
    // Events pile up over both presses, so the last three belong to the latest run and the number
    // of "busy" events equals the press number. The error must come after "idle", when the window
    // can be used again.
    for (int press = 1; press <= 2; ++press) {
        install(installer, dir / "HX Kavrin");
        ASSERT_GE(view.events.size(), 3u);
        EXPECT_EQ(view.events[view.events.size() - 3], "busy");
        EXPECT_EQ(view.events[view.events.size() - 2], "idle");
        // The event must be longer than its prefix, so an error without text fails.
        EXPECT_GT(view.events.back().size(), std::string("error ").size()) << view.events.back();
        EXPECT_EQ(view.events.back().rfind("error ", 0), 0u) << view.events.back();
        EXPECT_EQ(count("busy"), press);
    }
}

}  // namespace
}  // namespace kavrin::installer
