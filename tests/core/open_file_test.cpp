#include <gtest/gtest.h>

#include <random>

#include "core/files/named_copy.h"
#include "core/files/utf8_path.h"
#include "core/text/md5_hex.h"
#include "open_file_fixture.h"
#include "support/files.h"

namespace kavrin {
namespace {

using test::OpenFileTest;

std::string missingMessage(const std::string& localfile) {
    return "传入路径“" + localfile + "”不存在，无法打开！";
}

// Every file and folder below `root`, relative to it.
std::vector<std::string> treeOf(const std::filesystem::path& root) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        names.push_back(pathToUtf8(std::filesystem::relative(entry.path(), root)));
    }
    std::sort(names.begin(), names.end());
    return names;
}

class LocalOpenFileTest : public OpenFileTest {
protected:
    void SetUp() override {
        OpenFileTest::SetUp();
        std::filesystem::create_directories(dir / "a" / "b");
        test::writeBytes(document, "drawing v1");
    }
    test::TempDir dir;
    std::filesystem::path document = dir / "a" / "b" / "doc";
    std::filesystem::path folder = dir / "a" / "b" / "doc_folder";
};

TEST_F(LocalOpenFileTest, OpensANamedCopyBesideTheFileAndReusesIt) {
    const Json reply = open(pathToUtf8(document), "图纸 v2.pdf");
    EXPECT_EQ(reply["errcode"], 0) << reply;
    EXPECT_EQ(reply["_data"]["docname"], "图纸 v2.pdf");
    const auto copy = folder / pathFromUtf8("图纸 v2.pdf");
    ASSERT_EQ(recorder.opened(), std::vector{copy});
    EXPECT_EQ(test::readBytes(copy), "drawing v1");

    // The existing copy is opened as it is, even when the document has changed.
    test::writeBytes(document, "drawing v2");
    EXPECT_EQ(open(pathToUtf8(document), "图纸 v2.pdf")["errcode"], 0);
    EXPECT_EQ(recorder.opened(), (std::vector{copy, copy}));
    EXPECT_EQ(test::readBytes(copy), "drawing v1");
    EXPECT_EQ(test::readBytes(document), "drawing v2");
    EXPECT_EQ(treeOf(folder), std::vector<std::string>{"图纸 v2.pdf"});  // no partial copies
}

TEST_F(LocalOpenFileTest, PlainNamesAreAccepted) {
    for (const std::string name :
         {"report.pdf", "..pdf", "a..b.dwg", "%2e%2e%2fx.txt", "x", "Con1.txt", "名称.sldprt"}) {
        EXPECT_EQ(open(pathToUtf8(document), name)["errcode"], 0) << name;
        EXPECT_EQ(test::readBytes(folder / pathFromUtf8(name)), "drawing v1") << name;
    }
}

TEST_F(LocalOpenFileTest, MissingDocumentsAreNamedInTheMessage) {
    std::filesystem::create_directory(dir / "folder");
    for (const std::string path :
         {pathToUtf8(dir / "missing.pdf"), pathToUtf8(dir / "folder"), std::string(""),
          std::string("relative/missing.pdf"), std::string("ftp://127.0.0.1/x.pdf")}) {
        const Json reply = open(path, "x.pdf");
        EXPECT_EQ(reply["errcode"], 1);
        EXPECT_EQ(reply["errmsg"], missingMessage(path));
    }
    EXPECT_TRUE(recorder.opened().empty());
}

TEST_F(LocalOpenFileTest, CopyFailures) {
    const Json empty = open(pathToUtf8(document), "");
    EXPECT_EQ(empty["errcode"], 1);
    EXPECT_EQ(empty["errmsg"], kCopyFailed);

    std::filesystem::create_directories(folder / "taken.pdf");  // a folder of that name
    EXPECT_EQ(open(pathToUtf8(document), "taken.pdf")["errmsg"], kCopyFailed);

    const auto other = dir / "other";
    test::writeBytes(other, "x");
    test::writeBytes(dir / "other_folder", "a file where the folder belongs");
    EXPECT_EQ(open(pathToUtf8(other), "x.pdf")["errmsg"], kCannotCreateFolder);
    EXPECT_TRUE(recorder.opened().empty());
}

TEST_F(LocalOpenFileTest, HostileNamesNeverWriteOutsideTheFolder) {
    std::random_device random;
    const std::string token = "kavrin-evil-" + std::to_string(random());
    const std::string outside = pathToUtf8(std::filesystem::temp_directory_path() / token);
    const std::string names[] = {
        // POSIX forms
        "../" + token, "../../" + token, "../../../" + token, outside, "sub/" + token, "./" + token,
        "..", ".", "...", " ", ". .", std::string("x\0.pdf", 6),
        // Windows forms
        "..\\" + token, "..\\..\\" + token, "C:\\" + token, "C:" + token, "c:/" + token,
        "\\" + token, "\\\\?\\C:\\" + token, "\\\\127.0.0.1\\share\\" + token, "sub\\" + token,
        token + ":stream", token + "::$DATA", ".. ", "CON", "nul.txt", "com1.pdf", "LPT1",
        "aux .txt", "conout$"};
    for (const auto& name : names) {
        const Json reply = open(pathToUtf8(document), name);
        EXPECT_EQ(reply["errcode"], 1) << name;
        EXPECT_FALSE(reply["errmsg"].get<std::string>().empty()) << name;
    }
    EXPECT_TRUE(recorder.opened().empty());
    EXPECT_EQ(treeOf(dir.path()), (std::vector<std::string>{
                                      pathToUtf8(std::filesystem::path("a")),
                                      pathToUtf8(std::filesystem::path("a") / "b"),
                                      pathToUtf8(std::filesystem::path("a") / "b" / "doc"),
                                  }));
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("C:\\") / token));
}

TEST_F(LocalOpenFileTest, ExecutableTypesAreOpenedFromLocalFilesOnly) {
    // A local program is the page's own choice ...
    EXPECT_EQ(open(pathToUtf8(document), "tool.exe")["errcode"], 0);
    // ... but a cached download stays a document, even when named as a local path.
    std::filesystem::create_directories(cacheFolder());
    const auto cached = cacheFolder() / md5Hex("http://127.0.0.1/tool");
    test::writeBytes(cached, "MZ");
    const Json refused = open(pathToUtf8(cached), "tool.exe");
    EXPECT_EQ(refused["errcode"], 1);
    EXPECT_NE(refused["errmsg"].get<std::string>().find("tool.exe"), std::string::npos);
    EXPECT_EQ(open(pathToUtf8(cached), "tool.txt")["errcode"], 0);
    EXPECT_EQ(recorder.opened().size(), 2u);
}

TEST(ExecutableTypes, ProgramsScriptsAndShortcutsInAnyForm) {
    for (const std::string name : {"setup.exe",
                                   "RUN.BAT",
                                   "x.Ps1",
                                   "launcher.desktop",
                                   "a.sh",
                                   "evil.exe.",
                                   "evil.exe  ",
                                   "evil.exe. .",
                                   "app.AppImage",
                                   "x.jar",
                                   "y.lnk",
                                   "z.hta",
                                   "w.vbs",
                                   "v.js",
                                   "u.msi",
                                   "t.reg",
                                   "s.scr",
                                   "r.cmd",
                                   "q.com",
                                   "p.cpl",
                                   "o.pif",
                                   "n.wsf",
                                   "m.jse",
                                   "l.run",
                                   "report.pdf.exe",
                                   "k.vbe",
                                   "j.msc",
                                   "i.url",
                                   "h.settingcontent-ms"}) {
        EXPECT_TRUE(isExecutableType(name)) << name;
    }
    for (const std::string name :
         {"report.pdf", "drawing.SLDDRW", "exe", "x.exe.pdf", "notes", "a.json", "b.jsx.txt"}) {
        EXPECT_FALSE(isExecutableType(name)) << name;
    }
}

TEST_F(OpenFileTest, RequestsThatAreNotObjects) {
    for (const std::string data : {"", "{not json", "[1,2]", "\"text\""}) {
        const Json reply = parseJsonOrNull(api->openFile(data));
        EXPECT_EQ(reply["errcode"], 1) << data;
        EXPECT_TRUE(reply.contains("_data"));
        EXPECT_FALSE(reply["errmsg"].get<std::string>().empty());
    }
    EXPECT_TRUE(recorder.opened().empty());
}

TEST(FileServices, DigestAndReservedOperations) {
    EXPECT_EQ(PageApi::MD5("abc"), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(PageApi::MD5(R"({"a":"图纸"})"), md5Hex(R"({"a":"??"})"));
    EXPECT_EQ(PageApi::MD5(""), "D41D8CD98F00B204E9800998ECF8427E");
    for (const std::string data : {"", "{\"a\":1}", "not json"}) {
        EXPECT_EQ(PageApi::fileCache(data), "");
        EXPECT_EQ(PageApi::fileIsCached(data), "");
        EXPECT_EQ(PageApi::localFileIsExists(data), "");
        EXPECT_EQ(PageApi::fileSaveAs(data), "");
    }
}

}  // namespace
}  // namespace kavrin
