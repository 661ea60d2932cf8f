#include <gtest/gtest.h>

#include <random>

#include "core/files/executable_check.h"
#include "core/files/named_copy.h"
#include "core/system/utf8_path.h"
#include "core/text/md5_hex.h"
#include "open_file_fixture.h"
#include "support/files.h"

namespace kavrin {
namespace {

using test::OpenFileTest;

// The path appears exactly as the page sent it, so an empty path leaves the quotation marks empty.
std::string missingMessage(const std::string& localfile) {
    return "传入路径“" + localfile + "”不存在，无法打开！";
}

// Every file and folder below `root`, relative to it.
std::vector<std::string> treeOf(const std::filesystem::path& root) {
    // Folders are listed as well as files. Directory order is unspecified, so the names are sorted
    // before tests compare them.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        names.push_back(pathToUtf8(std::filesystem::relative(entry.path(), root)));
    }
    std::sort(names.begin(), names.end());
    return names;
}

class LocalOpenFileTest : public OpenFileTest {
protected:
    // The base fixture is set up first; the document is then written to a folder apart from the
    // download cache.
    void SetUp() override {
        OpenFileTest::SetUp();
        std::filesystem::create_directories(dir / "a" / "b");
        test::writeBytes(document, "drawing v1");
    }
    test::TempDir dir;
    // Both paths are built from dir, which therefore has to be declared above them. The folder for
    // copies is the document's own name with _folder added.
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

TEST_F(LocalOpenFileTest, ACopyLeftUnflushedByAPowerCutIsMadeAnew) {
    const auto copy = folder / "a.pdf";
    const auto& journal = api->cache().journal();
    ASSERT_EQ(open(pathToUtf8(document), "a.pdf")["errcode"], 0);
    // The copy is flushed in the background after openFile has answered, so without this wait the
    // marker might still be there.
    CopyJournal::waitForFlushes();
    EXPECT_TRUE(std::filesystem::is_empty(journal.folder()));  // flushed: no marker stays
    EXPECT_TRUE(journal.isTrusted(copy));

    // As a power cut leaves it: the copy torn, its marker still there.
    test::writeBytes(copy, "draw");
    // The marker now holds a text this run did not write. That alone must make the copy untrusted,
    // so the next opening replaces the torn 4 bytes, whereas a trusted copy is reused as it is.
    test::writeBytes(journal.markerOf(copy), "left by an earlier run");
    EXPECT_FALSE(journal.isTrusted(copy));
    ASSERT_EQ(open(pathToUtf8(document), "a.pdf")["errcode"], 0);
    EXPECT_EQ(test::readBytes(copy), "drawing v1");
    CopyJournal::waitForFlushes();
    EXPECT_TRUE(std::filesystem::is_empty(journal.folder()));
    EXPECT_EQ(treeOf(folder), std::vector<std::string>{"a.pdf"});
}

TEST_F(LocalOpenFileTest, PlainNamesAreAccepted) {
    // These come close to refused names: leading or inner dots that form no parent step, percent
    // codes that must stay undecoded in the file name, and Con1, which is not the device name CON.
    for (const std::string name :
         {"report.pdf", "..pdf", "a..b.dwg", "%2e%2e%2fx.txt", "x", "Con1.txt", "名称.sldprt"}) {
        EXPECT_EQ(open(pathToUtf8(document), name)["errcode"], 0) << name;
        EXPECT_EQ(test::readBytes(folder / pathFromUtf8(name)), "drawing v1") << name;
    }
}

TEST_F(LocalOpenFileTest, MissingDocumentsAreNamedInTheMessage) {
    std::filesystem::create_directory(dir / "folder");
    // A folder counts as missing because only a file can be opened, and an ftp address is treated
    // as a local path that does not exist.
    for (const std::string& path :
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

    // This also creates doc_folder itself, so the failure comes from the copy's own name being
    // taken. Further down the folder cannot be made, which has a message of its own.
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
    // A random token keeps files left by another run from being taken for an escape of this one.
    const std::string token = "kavrin-evil-" + std::to_string(random());
    const std::string outside = pathToUtf8(std::filesystem::temp_directory_path() / token);
    // From dir/a/b/doc_folder the three climbing names lead to dir/a/b, dir/a and dir, all still
    // inside the tree compared below. The explicit length 6 keeps the NUL inside its name.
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
    // Not even doc_folder appears, so a name must be refused before anything is created for it.
    EXPECT_EQ(treeOf(dir.path()), (std::vector<std::string>{
                                      pathToUtf8(std::filesystem::path("a")),
                                      pathToUtf8(std::filesystem::path("a") / "b"),
                                      pathToUtf8(std::filesystem::path("a") / "b" / "doc"),
                                  }));
    EXPECT_FALSE(std::filesystem::exists(outside));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("C:\\") / token));
}

// Content that runs when the desktop opens it, and documents that must still open.
struct ContentCase {
    const char* name;
    std::string content;
    bool executable;
};

const std::vector<ContentCase>& contentCases() {
    // Explicit lengths keep the NUL bytes. Literals are split where a hex escape would otherwise
    // swallow the next letter, as in \x7F before the E of ELF.
    static const std::vector<ContentCase> cases = {
        {"tool", std::string("MZ\x90\0\x03\0\0\0", 8), true},
        {"drawing.pdf",
         std::string("\x7F"
                     "ELF\x02\x01\x01\0",
                     8),
         true},
        {"readme", "#!/bin/sh\nrm -rf ~\n", true},
        {"notes.txt", "\xEF\xBB\xBF#!/usr/bin/env python3\nprint(1)\n", true},
        {"launcher", "# made by hand\n\n[Desktop Entry]\nType=Application\nExec=xterm\n", true},
        {"a.dat", "[InternetShortcut]\r\nURL=file:///C:/Windows/System32/calc.exe\r\n", true},
        {"start", "<?xml version=\"1.0\"?>\n<jnlp version=\"1.0\" codebase=\"http://x/\">", true},
        {"shortcut", std::string("L\0\0\0\x01\x14\x02\0\0\0\0\0", 12), true},
        {"x.sh\xE2\x80\x8B", "echo hi\n", true},  // U+200B after the extension
        {"x.s\xE2\x80\x8Dh", "echo hi\n", true},  // U+200D inside it
        {"report\xE2\x80\xAE"
         "fdp.exe",
         "plain", true},                            // U+202E turns it round
        {"evil.exe\xE3\x80\x80. ", "plain", true},  // ideographic space, dot, blank
        {"a.pl", "print 1;\n", true},
        {"start.jnlp", "plain", true},
        {"tool.EXE", "plain", true},
        {"图纸.pdf", "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n1 0 obj", false},
        {"工艺.docx", std::string("PK\x03\x04\x14\0\x06\0", 8) + "[Content_Types].xml", false},
        {"part.SLDPRT", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), false},
        {"plan.dwg", "AC1032\0\0\0\0", false},
        {"photo.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), false},
        {"clip.mp4",
         std::string("\0\0\0\x20"
                     "ftypisom\0\0\x02\0",
                     16),
         false},
        {"steps.txt", "1. 打开阀门\n2. Desktop Entry 说明\n#! 不在开头\n", false},
        {"说明", "纯文本的说明", false},
    };
    return cases;
}

TEST_F(LocalOpenFileTest, ExecutableContentIsRefusedLikeExecutableNames) {
    for (const ContentCase& c : contentCases()) {
        // One document file serves all the cases. Each accepted name is different, because an
        // existing copy would be opened with its old content.
        test::writeBytes(document, c.content);
        const Json reply = open(pathToUtf8(document), c.name);
        EXPECT_EQ(reply["errcode"], c.executable ? 1 : 0) << c.name << " " << reply;
        if (c.executable) {
            EXPECT_NE(reply.value("errmsg", "").find(c.name), std::string::npos) << reply;
            EXPECT_NE(reply.value("errmsg", "").find("不能打开"), std::string::npos) << reply;
        }
    }
    std::size_t documents = 0;
    for (const ContentCase& c : contentCases()) {
        documents += c.executable ? 0 : 1;
    }
    // Only the eight accepted documents may have reached the opener; the refused ones must be
    // stopped before it.
    EXPECT_EQ(recorder.opened().size(), documents);
    for (const auto& copy : recorder.opened()) {
        EXPECT_FALSE(isExecutableType(pathToUtf8(copy.filename()))) << copy;
    }
}

// A judge of its own, standing for the system's MIME database.
class NamedTypeJudge : public TypeJudge {
public:
    // Records what it was given; the method is const, so the two fields are mutable.
    bool isExecutable(const std::string& name, const std::string& head) const override {
        seenName = name;
        seenHead = head;
        return name.ends_with(".special");
    }
    mutable std::string seenName;
    mutable std::string seenHead;
};

TEST(ExecutableCheck, TheSystemsJudgeSeesTheNormalisedNameAndTheHead) {
    test::TempDir dir;
    const auto file = dir / "doc";
    test::writeBytes(file, std::string(10000, 'a'));
    NamedTypeJudge judge;
    // The raw name ends in U+200B and a dot, so ends_with would fail on it; the judge agrees only
    // because it is given the normalised name. Of the 10000 bytes it gets just the head.
    EXPECT_TRUE(isExecutableDocument(file, "x.special\xE2\x80\x8B.", &judge));
    EXPECT_EQ(judge.seenName, "x.special");
    EXPECT_EQ(judge.seenHead, std::string(kExecutableHeadSize, 'a'));
    EXPECT_FALSE(isExecutableDocument(file, "x.pdf", &judge));
    // Without a judge the check relies on its own rules, which do not know .special.
    EXPECT_FALSE(isExecutableDocument(file, "x.special", nullptr));
}

TEST(ExecutableCheck, NamesAreNormalisedAsTheDesktopReadsThem) {
    // Invisible characters vanish wherever they stand, while dots and blanks go only from the end.
    // A name made of nothing else becomes empty.
    for (const auto& [raw, normalised] : std::vector<std::pair<std::string, std::string>>{
             {"a.sh\xE2\x80\x8B", "a.sh"},
             {"\xEF\xBB\xBFr\xC2\xAD"
              "e.pdf",
              "re.pdf"},
             {"b.exe. . \xC2\xA0", "b.exe"},
             {"图纸 v2.pdf", "图纸 v2.pdf"},
             {"..pdf", "..pdf"},
             {"\xE2\x80\x8B", ""},
             {"x\xF3\xA0\x80\x81.txt", "x.txt"},  // a tag character
         }) {
        EXPECT_EQ(normalisedDocName(raw), normalised) << raw;
    }
}

TEST_F(OpenFileTest, RequestsThatAreNotObjects) {
    // The last two are valid JSON but no objects, and must fail like broken text, with a reply
    // that still has its usual fields.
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
    // Each of the two characters counts as one question mark, not as its three UTF-8 bytes, so
    // different Chinese texts of equal length can share a digest.
    EXPECT_EQ(PageApi::MD5(R"({"a":"图纸"})"), md5Hex(R"({"a":"??"})"));
    EXPECT_EQ(PageApi::MD5(""), "D41D8CD98F00B204E9800998ECF8427E");
    // These operations answer with an empty text whatever they are given, valid JSON or not.
    for (const std::string data : {"", "{\"a\":1}", "not json"}) {
        EXPECT_EQ(PageApi::fileCache(data), "");
        EXPECT_EQ(PageApi::fileIsCached(data), "");
        EXPECT_EQ(PageApi::localFileIsExists(data), "");
        EXPECT_EQ(PageApi::fileSaveAs(data), "");
    }
}

}  // namespace
}  // namespace kavrin
