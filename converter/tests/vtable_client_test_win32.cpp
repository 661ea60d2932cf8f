// A C++ client that uses the conversion server through its vtable, as early-bound clients do.
#include <gtest/gtest.h>

#include <memory>

#include "converter/com/error_info.h"
#include "converter/tests/com_client_support.h"
#include "converter/tests/server_fixture.h"
#include "core/text/text_codec.h"
#include "support/temp_dir.h"

namespace mirvox::test {
namespace {

namespace fs = std::filesystem;

std::string utf8(const fs::path& path) {
    return kavrin::utf16ToUtf8(path.wstring().c_str());
}

fs::path appended(const fs::path& path, const std::wstring& text) {
    return fs::path(path.wstring() + text);
}

TEST(ServerProcesses, EachObjectHasAProcessOfItsOwnThatEndsWithIt) {
    // A server left over from an earlier test would spoil the exact counts below, so none may be
    // running at the start.
    ASSERT_TRUE(waitForServerCount(0));
    auto first = createServer();
    ASSERT_TRUE(first);
    EXPECT_EQ(serverProcesses().size(), 1u);

    auto second = createServer();
    ASSERT_TRUE(second);
    EXPECT_EQ(serverProcesses().size(), 2u);

    first.reset();
    // The count is awaited here, not read once, because a process takes a moment to end after its
    // object is released.
    EXPECT_TRUE(waitForServerCount(1));
    second.reset();
    EXPECT_TRUE(waitForServerCount(0));
}

// One server object and one folder serve the whole suite, so whatever a test changes in the server
// (the window size, the no-activate style, a loaded document) is still there for the next one.
// Tests that expect a fresh state depend on being declared early, and each test uses document
// names of its own to keep the journals apart.
class VtableClient : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = std::make_unique<kavrin::test::TempDir>();
        // A failed creation leaves the pointer null, which SetUp then reports for each test.
        s_server = createServer();
    }
    static void TearDownTestSuite() {
        // The server is released and its process awaited before the folder goes, so no server is
        // still working on files inside it.
        s_server.reset();
        EXPECT_TRUE(waitForServerCount(0));
        s_folder.reset();
    }
    void SetUp() override { ASSERT_TRUE(s_server) << "no server object"; }

    IConversionServer* server() { return s_server.get(); }
    static HWND window() { return findServerWindow(); }
    // The text written here also steers the substitute control: a line such as "load: fail"
    // selects a behaviour for this document, while the default text asks for nothing special.
    fs::path source(const std::string& name, const std::string& text = "a document\n") {
        const fs::path path = s_folder->path() / name;
        writeText(path, text);
        return path;
    }

    inline static std::unique_ptr<kavrin::test::TempDir> s_folder;
    inline static ComPtr<IConversionServer> s_server;
};

// This has to run before any conversion on the shared server, since it checks what the calls do
// while no document has been loaded.
TEST_F(VtableClient, FreshObjectAnswersWithoutTouchingAControl) {
    HWND form = window();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(IsWindowVisible(form));
    wchar_t caption[64] = {};
    GetWindowTextW(form, caption, 64);
    EXPECT_EQ(std::wstring(caption), L"转化成网页");
    RECT client{};
    GetClientRect(form, &client);
    EXPECT_EQ(client.right - client.left, 325);
    EXPECT_EQ(client.bottom - client.top, 63);
    HWND stop = FindWindowExW(form, nullptr, L"Button", L"中止");
    ASSERT_NE(stop, nullptr);
    RECT button{};
    GetWindowRect(stop, &button);
    // GetWindowRect answers in screen coordinates. Passing the rectangle as 2 points converts both
    // corners to the form's client area, where the button's place does not depend on where the
    // form stands.
    MapWindowPoints(nullptr, form, reinterpret_cast<POINT*>(&button), 2);
    EXPECT_EQ(button.left, 128);
    EXPECT_EQ(button.top, 18);
    EXPECT_EQ(button.right - button.left, 75);
    EXPECT_EQ(button.bottom - button.top, 25);

    const fs::path document = source("Fresh.sldprt");
    // Starts at the opposite of the expected answer, so a call that never writes its result is
    // caught. The conversion tests set up their results in the same way.
    VARIANT_BOOL modified = VARIANT_TRUE;
    EXPECT_EQ(server()->get_IsMarkupModified(&modified), S_OK);
    EXPECT_EQ(modified, VARIANT_FALSE);
    EXPECT_EQ(server()->OpenMarkupFile(bstr(document).get()), S_OK);
    EXPECT_EQ(server()->ShowSaveMarkup(bstr(document).get(), VARIANT_TRUE), S_OK);
    EXPECT_EQ(server()->Print(bstr(L"copies=2").get()), S_OK);
    EXPECT_EQ(server()->SetFileName(bstr(L"").get(), 0, 0, 0), S_OK);
    // The calls above succeeded, and the empty journal shows that none of them reached a control.
    EXPECT_TRUE(journal(document).empty());
    EXPECT_FALSE(fs::exists(appended(document, L".All Reviews.markup")));

    // The two numbers become the outer width and height of the window, borders included, unlike
    // the client size measured above.
    EXPECT_EQ(server()->SetPos(400, 300), S_OK);
    RECT frame{};
    GetWindowRect(form, &frame);
    EXPECT_EQ(frame.right - frame.left, 400);
    EXPECT_EQ(frame.bottom - frame.top, 300);
}

// The first check needs the style to be clear, so no earlier test may have passed a true value to
// the shared server.
TEST_F(VtableClient, NoActivateStyleIsAddedAndNeverRemoved) {
    auto noActivate = [] {
        return (GetWindowLongPtrW(window(), GWL_EXSTYLE) & WS_EX_NOACTIVATE) != 0;
    };
    EXPECT_EQ(server()->ClientIsAutomation(VARIANT_FALSE), S_OK);
    EXPECT_FALSE(noActivate());
    EXPECT_EQ(server()->ClientIsAutomation(1), S_OK);  // any value but 0 is true
    EXPECT_TRUE(noActivate());
    // Passing false again succeeds but leaves the style set; the setting works in one direction
    // only.
    EXPECT_EQ(server()->ClientIsAutomation(VARIANT_FALSE), S_OK);
    EXPECT_TRUE(noActivate());
}

enum class Entry { Html, Stl, EDrawings };

// Lets one table of cases drive the three save methods. The extension is passed on for EDrawings
// alone, so the other rows leave it null.
HRESULT convert(IConversionServer* server, Entry entry, const fs::path& source,
                const wchar_t* desExt, VARIANT_BOOL* result) {
    switch (entry) {
        case Entry::Html:
            return server->SaveAsHTML(bstr(source).get(), result);
        case Entry::Stl:
            return server->SaveAsSTL(bstr(source).get(), result);
        case Entry::EDrawings:
            return server->SaveAseDrawings(bstr(source).get(), bstr(desExt).get(), result);
    }
    return E_FAIL;
}

TEST_F(VtableClient, ConversionsSaveBesideTheSource) {
    struct Case {
        std::string source;
        Entry entry;
        const wchar_t* desExt;
        std::string target;
        // How many "save " lines the document's journal must hold after the one call; the .eprt
        // row expects two.
        std::size_t saves;
    };
    // The target keeps the whole source name, including the letter case of its extension, and adds
    // the new one: "Part.SLDPRT" gives "Part.SLDPRT.html".
    const Case cases[] = {
        {"Part.SLDPRT", Entry::Html, nullptr, "Part.SLDPRT.html", 1},
        {"Assembly.sldasm", Entry::Stl, nullptr, "Assembly.sldasm.stl", 1},
        {"Drawing.SlDdRw", Entry::EDrawings, L".edrw", "Drawing.SlDdRw.edrw", 1},
        {"Model.eprt", Entry::Html, nullptr, "Model.eprt.html", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const fs::path document = source(c.source);
        VARIANT_BOOL converted = VARIANT_FALSE;

        EXPECT_EQ(convert(server(), c.entry, document, c.desExt, &converted), S_OK);

        EXPECT_EQ(converted, VARIANT_TRUE);
        EXPECT_TRUE(fs::exists(s_folder->path() / c.target));
        EXPECT_EQ(journalLines(document, "save ").size(), c.saves);
        // Only the first open is compared, in full, so a changed option shows up here even when
        // the conversion still succeeds.
        EXPECT_EQ(journalLines(document, "open ").front(),
                  "open " + utf8(document) + " temp=0 prompt=0 readonly=1 command= features=16384");
        EXPECT_FALSE(IsWindowVisible(window()));
    }
}

// A failed load or save is not a COM error: the call returns S_OK and only the result says false.
// Clients have to look at both.
TEST_F(VtableClient, ControlFailuresEndTheConversionWithFalse) {
    const std::pair<std::string, std::string> cases[] = {
        {"LoadFails.sldprt", "load: fail\n"},
        {"SaveFails.sldprt", "save: fail\n"},
    };
    for (const auto& [name, script] : cases) {
        SCOPED_TRACE(name);
        VARIANT_BOOL converted = VARIANT_TRUE;
        EXPECT_EQ(server()->SaveAsHTML(bstr(source(name, script)).get(), &converted), S_OK);
        EXPECT_EQ(converted, VARIANT_FALSE);
    }
    VARIANT_BOOL converted = VARIANT_TRUE;
    // This path is built by hand because source() would create the file, and the case needs one
    // that does not exist.
    EXPECT_EQ(server()->SaveAsSTL(bstr(s_folder->path() / "Missing.sldprt").get(), &converted),
              S_OK);
    EXPECT_EQ(converted, VARIANT_FALSE);
}

// Unlike a failed load or save, an error raised by the control while opening comes back as the
// HRESULT of the call, and the result is still set to false.
TEST_F(VtableClient, ControlErrorReachesTheClientWithItsCode) {
    // The description and source travel as rich error information, which Wine does not carry
    // between processes on vtable calls; the late-bound client sees them (DispatchClient).
    const fs::path document = source("Refused.sldprt", "open: error\n");
    VARIANT_BOOL converted = VARIANT_TRUE;

    EXPECT_EQ(server()->SaveAsHTML(bstr(document).get(), &converted),
              HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));

    EXPECT_EQ(converted, VARIANT_FALSE);
    auto support =
        ComPtr<IConversionServer>(server()).query<ISupportErrorInfo>(IID_ISupportErrorInfo);
    ASSERT_TRUE(support);
    // S_OK states that the errors of this interface come with error information, which is what a
    // client asks before fetching it.
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(kServerIid), S_OK);
    EXPECT_FALSE(IsWindowVisible(window()));
}

// The stop button of the real window, clicked while the client waits in the call; the load the
// control completes afterwards reaches the server's own message loop between calls.
TEST_F(VtableClient, AbortEndsTheCallWithFalseAndALateLoadStillStartsItsSave) {
    // The script holds the load back until Late.go exists, so the call cannot finish by itself and
    // only the stop button can end it.
    const fs::path document = source("Late.sldprt", "load-after: Late.go\n");
    const fs::path target = appended(document, L".stl");
    // SaveAsSTL blocks this thread, so the clicking hand must be at work before the call is made.
    auto hand = WindowHand::clickStop(L"转化成STL");
    VARIANT_BOOL converted = VARIANT_TRUE;

    EXPECT_EQ(server()->SaveAsSTL(bstr(document).get(), &converted), S_OK);
    EXPECT_TRUE(hand.done());
    EXPECT_EQ(converted, VARIANT_FALSE);
    EXPECT_FALSE(IsWindowVisible(window()));
    // Nothing may have been saved by the time the call returns; otherwise the wait for the target
    // below would prove nothing.
    EXPECT_FALSE(fs::exists(target));

    // Creating the file releases the load. No client call is in progress now, so the save that
    // follows is started by the server alone.
    writeText(s_folder->path() / "Late.go", "");
    EXPECT_TRUE(waitForFile(target));
    // Comparing the whole list also shows that the save ran exactly once.
    EXPECT_EQ(journalLines(document, "save "),
              std::vector<std::string>{"save " + utf8(target) + " saveas=0 command="});
}

TEST_F(VtableClient, MarkupSaveReplacesAHiddenReadOnlyMarkupFile) {
    const fs::path document = source("Reviewed.sldprt");
    VARIANT_BOOL converted = VARIANT_FALSE;
    // The markup is saved from a loaded document, so a conversion has to come first.
    ASSERT_EQ(server()->SaveAsHTML(bstr(document).get(), &converted), S_OK);
    const fs::path markup = appended(document, L".All Reviews.markup");
    writeText(markup, "old markup");
    // Either attribute can make a plain overwrite fail on Windows, so the server must deal with
    // both before the new markup can take this place.
    SetFileAttributesW(markup.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    // The message box holds up the call until somebody answers it, so the answering hand is
    // started first.
    auto hand = WindowHand::answerMessageBox();

    EXPECT_EQ(server()->ShowSaveMarkup(bstr(document).get(), VARIANT_TRUE), S_OK);

    EXPECT_EQ(hand.text(), "点确定完成操作！");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(readText(markup).rfind("substitute markup of ", 0), 0u);
    EXPECT_EQ(
        journalLines(document, "create "),
        std::vector<std::string>{"create EModelViewMarkup.EModelNonVersionSpecificMarkupControl"});
    EXPECT_EQ(journalLines(document, "markup-save "),
              std::vector<std::string>{"markup-save " + utf8(document) + " flag=0"});
}

TEST_F(VtableClient, MarkupSaveFailureIsShownToTheUser) {
    struct Case {
        std::string name;
        std::string script;
        std::string message;  // empty: the document's own message, below
    };
    // The two rows differ in whether the control supplies a message. With one, the user sees that
    // text; without one, the system's text for the error code.
    const Case cases[] = {
        {"Refusing.sldprt", "markup-save: fail\n", ""},
        {"Silent.sldprt", "markup-save: fail-silent\n", systemErrorText(E_ACCESSDENIED)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path document = source(c.name, c.script);
        auto hand = WindowHand::answerMessageBox();

        EXPECT_EQ(server()->ShowSaveMarkup(bstr(document).get(), VARIANT_FALSE), S_OK);

        // The control's own message names the document's path, which is known only inside the
        // loop, so an empty entry in the table stands for it.
        const std::string expected =
            c.message.empty() ? "the substitute refuses to save the markup of " + utf8(document)
                              : c.message;
        EXPECT_EQ(hand.text(), expected);
    }
}

TEST_F(VtableClient, MarkupAndPrintReachTheControl) {
    const fs::path document = source("Marked.eprt");
    VARIANT_BOOL converted = VARIANT_FALSE;
    ASSERT_EQ(server()->SaveAsHTML(bstr(document).get(), &converted), S_OK);
    const fs::path markupFile = appended(document, L".markup");

    EXPECT_EQ(server()->OpenMarkupFile(bstr(markupFile).get()), S_OK);
    // Starts at false because this document is expected to report modified markup, the reverse of
    // the check on the fresh object.
    VARIANT_BOOL modified = VARIANT_FALSE;
    EXPECT_EQ(server()->get_IsMarkupModified(&modified), S_OK);
    EXPECT_EQ(server()->Print(bstr(L"copies=2").get()), S_OK);

    EXPECT_EQ(modified, VARIANT_TRUE);
    EXPECT_EQ(journalLines(document, "markup-open "),
              std::vector<std::string>{"markup-open " + utf8(markupFile)});
    // The parameter text arrives unchanged after "params=", so the server passes it on without
    // interpreting it.
    EXPECT_EQ(journalLines(document, "print "),
              std::vector<std::string>{"print dialog=1 params=copies=2"});
}

}  // namespace
}  // namespace mirvox::test
