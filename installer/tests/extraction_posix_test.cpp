// Extraction behaviour that only systems with Unix modes and running-program locks have.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "installer/tests/installer_support.h"
#include "installer/unzip_archive.h"
#include "support/temp_dir.h"

// POSIX leaves this declaration to the program; the spawn below passes the test's own environment
// on to the child.
extern char** environ;

namespace kavrin::installer {
namespace {

using test::readBytes;
using test::writeZip;

class UnixExtraction : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(target);
        writeZip(archive, {{"HXKavrin", largeContent, std::nullopt, 0755},
                           {"locales/zh-CN.pak", "pak", std::nullopt, 0644}});
    }
    // Stays ahead of the paths below: members are initialised in the order of their declaration,
    // and both paths are built from it.
    kavrin::test::TempDir dir;
    const std::filesystem::path archive = dir / "payload.zip";
    const std::filesystem::path target = dir / "target";
    const std::string largeContent = std::string(300000, 'x');
};

TEST_F(UnixExtraction, FilesGetTheirUnixModes) {
    extractArchive(archive, target);
    using std::filesystem::perms;
    // The whole mode is compared, so bits taken away by the process's umask would fail the test as
    // well.
    EXPECT_EQ(std::filesystem::status(target / "HXKavrin").permissions(), perms(0755));
    EXPECT_EQ(std::filesystem::status(target / "locales" / "zh-CN.pak").permissions(), perms(0644));
}

TEST_F(UnixExtraction, ReplacesAProgramThatIsRunning) {
    // A running program cannot be opened for writing (ETXTBSY); it can be replaced.
    std::filesystem::copy_file("/bin/sleep", target / "HXKavrin");
    // Must outlive the spawn, since argv points into its buffer.
    const std::string program = (target / "HXKavrin").string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("30"), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
    // Gives the child time to be running the file, so that the extraction meets a busy program.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // EXPECT rather than ASSERT: if the extraction throws, the test goes on to kill and reap the
    // child instead of leaving it asleep for 30 seconds.
    EXPECT_NO_THROW(extractArchive(archive, target));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    // The file held a copy of sleep before, so this content proves the replacement.
    EXPECT_EQ(readBytes(target / "HXKavrin"), largeContent);
}

}  // namespace
}  // namespace kavrin::installer
