// The watchman running versions of the program: a verified version is switched to at a quiet
// moment, kept when it runs well, and left for the version before when it does not. The child
// is the stand-in browser process, one copy of it in each version's folder.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/system/system_info.h"
#include "core/system/utf8_path.h"
#include "core/update/release_switch.h"
#include "core/watch/watchman.h"
#include "support/temp_dir.h"

namespace kavrin::update {
namespace {

using namespace std::chrono_literals;

#ifdef _WIN32
constexpr const char* kStandIn = "watch_stand_in.exe";
#else
constexpr const char* kStandIn = "watch_stand_in";
#endif

class ReleaseWatch : public ::testing::Test {
protected:
    ReleaseWatch() { installFolder(m_home.path(), "", "exit0"); }

    // A copy of the stand-in in `folder`, acting out `runs`, with `version` in its VERSION file.
    static void installFolder(const std::filesystem::path& folder, const std::string& version,
                              const std::string& runs) {
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(pathFromUtf8(exeFolder()) / kStandIn, folder / kStandIn,
                                   std::filesystem::copy_options::overwrite_existing);
        std::ofstream(folder / "stand_in_runs") << runs << '\n';
        if (!version.empty()) {
            std::ofstream(folder / "VERSION") << version << '\n';
        }
    }

    void addVersion(const std::string& version, const std::string& runs) {
        installFolder(m_home.path() / kVersionsFolderName / version, version, runs);
    }

    void setPending(const std::string& version) {
        UpdateState state = loadUpdateState(m_home / kStateFileName);
        state.pending = version;
        saveUpdateState(m_home / kStateFileName, state);
    }

    UpdateState state() const { return loadUpdateState(m_home / kStateFileName); }

    int run(TrialLimits limits, WatchSettings settings = {}) {
        m_log.clear();
        m_messages.clear();
        settings.program.executable = pathToUtf8(m_home.path() / kStandIn);
        settings.program.arguments = {"log=" + logFile(), "runs=exit1"};
        std::FILE* out = std::tmpfile();
        ReleaseSwitch releases(m_home.path(), limits, out);
        const int code = runWatchman(settings, out, &releases);
        std::rewind(out);
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;) {
            m_messages.append(buffer, n);
        }
        std::fclose(out);
        {
            std::ifstream log(logFile());
            std::string word;
            for (long long at; log >> word >> at;) {
                m_log.emplace_back(word, at);
            }
        }
        std::filesystem::remove(logFile());
        return code;
    }

    std::string logFile() const { return pathToUtf8(m_home / "child.log"); }

    // The versions started, in order.
    std::vector<std::string> versionsRun() const {
        std::vector<std::string> found;
        for (const auto& [word, at] : m_log) {
            if (word.rfind("version-", 0) == 0) {
                found.push_back(word.substr(8));
            }
        }
        return found;
    }

    long long timeOf(const std::string& word, std::size_t nth = 0) const {
        for (const auto& [w, at] : m_log) {
            if (w == word && nth-- == 0) {
                return at;
            }
        }
        return -1;
    }

    test::TempDir m_home;
    std::string m_messages;
    std::vector<std::pair<std::string, long long>> m_log;
};

TEST_F(ReleaseWatch, AVersionFailingAtStartIsLeftAfterThreeFailuresAndNeverTriedAgain) {
    addVersion("2.0", "exit3");  // its module cannot be loaded
    setPending("2.0");
    EXPECT_EQ(run({}), 0);
    using Runs = std::vector<std::string>;
    EXPECT_EQ(versionsRun(), (Runs{"2.0", "2.0", "2.0", "installed"})) << m_messages;
    // The waits of the crash loop, then the version before at once.
    EXPECT_LT(timeOf("start", 3) - timeOf("start", 2), 1000);
    EXPECT_NE(m_messages.find(
                  "新版本 2.0 10 分钟内崩溃了 3 次，已退回版本 （安装的版本），并标记为不可用"),
              std::string::npos)
        << m_messages;
    EXPECT_TRUE(state().isBad("2.0"));
    EXPECT_EQ(state().trial, "");

    // Offered again, it is not tried; a higher version is.
    setPending("2.0");
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(versionsRun(), (Runs{"installed"})) << m_messages;
    addVersion("2.1", "exit0");
    setPending("2.1");
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(versionsRun(), (Runs{"2.1"})) << m_messages;
}

TEST_F(ReleaseWatch, AVersionIsKeptOnlyWhenItLoadsTheDashboardInTime) {
    TrialLimits limits;
    limits.loadDeadline = 1500ms;
    limits.length = 1000ms;
    addVersion("2.0", "silent");  // runs, but never shows the dashboard
    setPending("2.0");
    EXPECT_EQ(run(limits), 0);
    using Runs = std::vector<std::string>;
    ASSERT_EQ(versionsRun(), (Runs{"2.0", "installed"})) << m_messages;
    const long long ranFor = timeOf("start", 1) - timeOf("start", 0);
    EXPECT_GT(ranFor, 1400);
    EXPECT_LT(ranFor, 4000);
    EXPECT_GE(timeOf("closed"), 0) << "it was not asked to end";
    EXPECT_NE(m_messages.find("新版本 2.0 启动后 2 秒内没有加载完看板"), std::string::npos)
        << m_messages;
    EXPECT_TRUE(state().isBad("2.0"));

    addVersion("2.1", "loaded");
    setPending("2.1");
    EXPECT_EQ(run(limits), 0);
    EXPECT_EQ(versionsRun(), (Runs{"2.1"})) << m_messages;
    EXPECT_EQ(state().current, "2.1");
    EXPECT_EQ(state().trial, "");
    EXPECT_EQ(m_messages.find("已退回"), std::string::npos) << m_messages;
}

TEST_F(ReleaseWatch, AStagedVersionIsSwitchedToAtTheFirstQuietMoment) {
    installFolder(m_home.path(), "", "staging");
    addVersion("2.0", "loaded");
    // The browser process stages the version while it runs, then says so.
    std::jthread updater([this] {
        for (int i = 0; i < 200 && !std::ifstream(logFile()); ++i) {
            std::this_thread::sleep_for(50ms);
        }
        std::this_thread::sleep_for(300ms);
        setPending("2.0");
        std::ofstream(logFile() + ".staged") << "yes\n";
    });
    WatchSettings settings;
    settings.quietAfter = 60s;  // the stand-in's beats tell 1000 s without input
    const int code = run({}, settings);
    updater.join();
    EXPECT_EQ(code, 0);
    using Runs = std::vector<std::string>;
    ASSERT_EQ(versionsRun(), (Runs{"installed", "2.0"})) << m_messages;
    // Not while the second window was open, and by asking the program to end.
    EXPECT_GE(timeOf("start", 1), timeOf("alone"));
    EXPECT_LT(timeOf("start", 1) - timeOf("alone"), 3000);
    EXPECT_GE(timeOf("closed"), 0);
    EXPECT_NE(m_messages.find("新版本已准备好，趁空闲重新启动浏览器进程"), std::string::npos)
        << m_messages;
    EXPECT_NE(m_messages.find("切换到新版本 2.0"), std::string::npos) << m_messages;
}

}  // namespace
}  // namespace kavrin::update
