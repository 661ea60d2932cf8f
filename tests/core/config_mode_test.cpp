// The configuration-only start of the real program, run as a child process from a copy of the
// program in a folder of its own.
#include <gtest/gtest.h>

#include "core/settings/config_mode.h"
#include "core/system/run_capture.h"
#include "core/system/system_info.h"
#include "core/text/json_text.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace kavrin {
namespace {

#ifdef _WIN32
const char* kProgram = "HXKavrin.exe";
#else
const char* kProgram = "HXKavrin";
#endif

// Each test gets a fresh folder with its own copy of the program, so stored records cannot leak
// from one test to the next.
class ConfigurationOnlyRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The program keeps its store under its own folder, so running a copy puts res/local
        // inside the temporary folder. The copy also stands without the browser module, which the
        // tests of other starts rely on.
        std::filesystem::copy_file(std::filesystem::path(exeFolder()) / kProgram, dir / kProgram);
    }
    // Puts the program's path in front of the arguments, waits for the child and returns its exit
    // code. The captured output is handed over only when the caller asks for it.
    int run(std::vector<std::string> arguments, std::string* output = nullptr) {
        arguments.insert(arguments.begin(), (dir / kProgram).string());
        std::string captured;
        const int code = runAndCapture(arguments, captured);
        if (output) {
            *output = captured;
        }
        return code;
    }
    std::filesystem::path record() const { return dir.path() / "res" / "local" / kServerConfKey; }
    // The stored file is one line of JSON ended by CR LF; the two bytes are checked and cut off
    // before parsing.
    Json storedRecord() const {
        const std::string bytes = test::readBytes(record());
        EXPECT_GE(bytes.size(), 2u);
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
        return Json::parse(bytes.substr(0, bytes.size() - 2));
    }
    test::TempDir dir;
};

TEST_F(ConfigurationOnlyRun, StoresTheServerRecord) {
    const struct {
        std::vector<std::string> args;
        std::string text;
    } cases[] = {
        {{"cmd=10080", "ip=host1", "port=9280"},
         R"({"IP":"host1","port":"9280","currprotocol":"http","scurrprotocol":"http"})"},
        {{"cmd=10080"}, R"({"IP":"","port":"","currprotocol":"http","scurrprotocol":"http"})"},
        {{"cmd=10080", "dp=https", "sp=https", "ip=h", "port=1"},
         R"({"IP":"h","port":"1","currprotocol":"https","scurrprotocol":"https"})"},
        {{"CMD=10080", "IP=a", "ip=b", "Port=2", "dp= "},
         R"({"IP":"b","port":"2","currprotocol":" ","scurrprotocol":"http"})"},
        {{"cmd=$2760", "ip=主机"},
         R"({"IP":"\u4e3b\u673a","port":"","currprotocol":"http","scurrprotocol":"http"})"},
    };
    for (const auto& c : cases) {
        // The record of the previous row must go first, or the check that it exists would pass
        // even if this run wrote nothing.
        std::filesystem::remove(record());
        ASSERT_EQ(run(c.args), 0);
        ASSERT_TRUE(std::filesystem::exists(record()));
        EXPECT_EQ(test::readBytes(record()), c.text + "\r\n");
        EXPECT_EQ(storedRecord(), Json::parse(c.text));
    }
}

// The last row carries cmd=10080 as well, yet still asks for the browser module: with
// --type=renderer present the start is not taken as configuration only.
TEST_F(ConfigurationOnlyRun, OtherStartsStoreNothingAndNameTheMissingBrowserModule) {
    // The copy has no browser module beside it: every start that needs one says which file is
    // missing and fails; the configuration-only run above needs none.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"cmd=10081", "ip=x"},
                                               {"cmd=abc", "ip=x"},
                                               {"ip=x"},
                                               {"--type=renderer", "cmd=10080"}}) {
        std::string output;
        EXPECT_NE(run(args, &output), 0) << args.front();
        EXPECT_NE(output.find("hxkavrin_browser"), std::string::npos) << output;
        EXPECT_FALSE(std::filesystem::exists(record())) << args.front();
    }
}

// A plain file named local blocks the creation of the store's folder, so the record cannot be
// written. The exit code stays 0 all the same, and the blocking file must keep its bytes.
TEST_F(ConfigurationOnlyRun, UnwritableStoreStillEndsWithZero) {
    std::filesystem::create_directories(dir / "res");
    test::writeBytes(dir / "res" / "local", "a file where the folder should be");
    EXPECT_EQ(run({"cmd=10080", "ip=h", "port=1"}), 0);
    EXPECT_EQ(test::readBytes(dir / "res" / "local"), "a file where the folder should be");
}

// Needs no child process: the record is built straight from parsed options. Its text holds the
// four server fields and nothing of upass.
TEST(ServerRecord, PasswordAndOtherParametersStayOut) {
    EXPECT_EQ(serverRecordText(configuredServerRecord(readCommandLine({"ip=h", "upass=secret"}))),
              R"({"IP":"h","port":"","currprotocol":"http","scurrprotocol":"http"})");
}

}  // namespace
}  // namespace kavrin
