// A client that shows a document inside a window of its own through the server.
#include <gtest/gtest.h>

#include <memory>

#include "converter/com/variant.h"
#include "converter/tests/com_client_support.h"
#include "converter/tests/server_fixture.h"
#include "core/text/text_codec.h"
#include "support/temp_dir.h"

namespace mirvox::test {
namespace {

namespace fs = std::filesystem;

// The server's form is looked for as a child of this window, so nothing here depends on the class
// name beyond registering and creating the window.
constexpr const wchar_t* kClientClass = L"MirvoxTestClient";

// DefWindowProcW is enough because the client only hosts the embedded form. If creation fails, the
// null handle is reported by SetUp before any test body runs.
HWND createClientWindow() {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClientClass;
    RegisterClassW(&windowClass);
    // WS_VISIBLE matters to the tests: IsWindowVisible is true for a child window only while its
    // ancestors are visible as well.
    return CreateWindowExW(0, kClientClass, L"Mirvox test client",
                           WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE, 10, 10, 640, 480,
                           nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
}

// Measures the outer rectangle, frame included, so it equals a size asked of the server only when
// the window has no frame.
SIZE sizeOf(HWND window) {
    RECT rect{};
    GetWindowRect(window, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// One client window, one server and one document serve the whole suite. The first test embeds the
// document, the following ones work on that embedded form, and the last one closes it, so the
// tests depend on running in the order they are written.
class EmbeddedViewer : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = std::make_unique<kavrin::test::TempDir>();
        s_document = s_folder->path() / "Viewed.easm";
        writeText(s_document, "an assembly\n");
        s_client = createClientWindow();
        s_server = createServer();
    }
    // The server reference goes first, while the client window that holds the form still exists.
    // The folder goes last, after the wait for the server count to reach zero, so that the
    // document is not removed under a running server.
    static void TearDownTestSuite() {
        s_server.reset();
        EXPECT_TRUE(waitForServerCount(0));
        DestroyWindow(s_client);
        s_folder.reset();
    }
    // A fatal failure here skips the test body, which lets the tests use server() without checking
    // it.
    void SetUp() override {
        ASSERT_NE(s_client, nullptr);
        ASSERT_TRUE(s_server) << "no server object";
    }

    IConversionServer* server() { return s_server.get(); }
    static HWND form() { return FindWindowExW(s_client, nullptr, L"TMainForm", nullptr); }
    // FindWindowExW searches the desktop's top-level windows when the parent is null, so check
    // form() before relying on this result.
    static HWND view() {
        return FindWindowExW(form(), nullptr, L"MirvoxViewerSubstituteView", nullptr);
    }

    inline static std::unique_ptr<kavrin::test::TempDir> s_folder;
    inline static fs::path s_document;
    inline static HWND s_client = nullptr;
    inline static ComPtr<IConversionServer> s_server;
};

TEST_F(EmbeddedViewer, DocumentIsShownInsideTheClientWindow) {
    // The interface takes the parent as a 32-bit LONG. Window handles have only 32 significant
    // bits, even in a 64-bit process, so the cast loses nothing.
    const LONG handle = static_cast<LONG>(reinterpret_cast<LONG_PTR>(s_client));

    // The 7 and 9 must not show up in the placement: the form is expected at 0,0 and as large as
    // the client area.
    EXPECT_EQ(server()->SetFileName(bstr(s_document).get(), handle, 7, 9), S_OK);

    HWND embedded = form();
    ASSERT_NE(embedded, nullptr);
    EXPECT_TRUE(IsWindowVisible(embedded));
    const LONG_PTR style = GetWindowLongPtrW(embedded, GWL_STYLE);
    EXPECT_NE(style & WS_CHILD, 0);
    // WS_CAPTION combines two bits, WS_BORDER and WS_DLGFRAME; a zero result means that both are
    // gone.
    EXPECT_EQ(style & WS_CAPTION, 0);
    RECT clientArea{};
    GetClientRect(s_client, &clientArea);
    RECT placed{};
    GetWindowRect(embedded, &placed);
    // GetWindowRect yields screen coordinates. The rectangle is mapped as two points into the
    // client's coordinates, where it can be compared with clientArea.
    MapWindowPoints(nullptr, s_client, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, 0);
    EXPECT_EQ(placed.top, 0);
    EXPECT_EQ(placed.right, clientArea.right);
    EXPECT_EQ(placed.bottom, clientArea.bottom);
    ASSERT_NE(view(), nullptr);
    EXPECT_EQ(sizeOf(view()).cx, clientArea.right);
    EXPECT_EQ(sizeOf(view()).cy, clientArea.bottom);
    EXPECT_FALSE(IsWindowVisible(FindWindowExW(embedded, nullptr, L"Button", L"中止")));
    // Comparing the whole list also proves that the document was opened exactly once.
    EXPECT_EQ(journalLines(s_document, "open "),
              std::vector<std::string>{"open " + kavrin::utf16ToUtf8(s_document.c_str()) +
                                       " temp=0 prompt=0 readonly=1 command= features=528920"});
}

// The form has no frame, so its outer size must be exactly 500 by 300, and the control inside must
// follow.
TEST_F(EmbeddedViewer, SetPosSizesTheWindowAndTheControl) {
    EXPECT_EQ(server()->SetPos(500, 300), S_OK);
    EXPECT_EQ(sizeOf(form()).cx, 500);
    EXPECT_EQ(sizeOf(form()).cy, 300);
    EXPECT_EQ(sizeOf(view()).cx, 500);
    EXPECT_EQ(sizeOf(view()).cy, 300);
}

TEST_F(EmbeddedViewer, NoActivateStyleStaysOnceSet) {
    EXPECT_EQ(server()->ClientIsAutomation(VARIANT_TRUE), S_OK);
    // Passing false after true must not clear the extended style bit.
    EXPECT_EQ(server()->ClientIsAutomation(VARIANT_FALSE), S_OK);
    EXPECT_NE(GetWindowLongPtrW(form(), GWL_EXSTYLE) & WS_EX_NOACTIVATE, 0);
}

TEST_F(EmbeddedViewer, ConversionIsRefusedWhileEmbedded) {
    const fs::path other = s_folder->path() / "Other.sldprt";
    writeText(other, "a part\n");
    // Starts as true so that the check below proves the refused call wrote false.
    VARIANT_BOOL converted = VARIANT_TRUE;

    EXPECT_EQ(server()->SaveAsHTML(bstr(other).get(), &converted), E_UNEXPECTED);
    EXPECT_EQ(converted, VARIANT_FALSE);

    // The same refusal through IDispatch, with its rich error information.
    DISPID member = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"SaveAsHTML")};
    ASSERT_EQ(server()->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &member), S_OK);
    Variant argument = Variant::fromText(other.wstring());
    // Only the file name is passed; the converted flag is the method's return value and would
    // arrive in `result`.
    DISPPARAMS params{argument.get(), nullptr, 1, 0};
    Variant result;
    EXCEPINFO exception{};
    EXPECT_EQ(server()->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                               result.get(), &exception, nullptr),
              DISP_E_EXCEPTION);
    // The caller of Invoke owns the strings in EXCEPINFO, so they are adopted here to be freed.
    Bstr source = Bstr::adopt(exception.bstrSource);
    Bstr description = Bstr::adopt(exception.bstrDescription);
    Bstr help = Bstr::adopt(exception.bstrHelpFile);
    EXPECT_EQ(exception.scode, E_UNEXPECTED);
    EXPECT_EQ(source.wide(), kServerProgID);
    EXPECT_EQ(description.wide(), L"文档正嵌入客户窗口显示，不能转化");

    // An empty journal shows that the refused file never reached the control.
    EXPECT_TRUE(journal(other).empty());
    EXPECT_TRUE(IsWindowVisible(form()));
}

TEST_F(EmbeddedViewer, MarkupAndPrintReachTheControl) {
    const fs::path markupFile = fs::path(s_document.wstring() + L".markup");
    EXPECT_EQ(server()->OpenMarkupFile(bstr(markupFile).get()), S_OK);
    VARIANT_BOOL modified = VARIANT_FALSE;
    EXPECT_EQ(server()->get_IsMarkupModified(&modified), S_OK);
    EXPECT_EQ(modified, VARIANT_TRUE);
    EXPECT_EQ(server()->Print(bstr(L"").get()), S_OK);
    EXPECT_EQ(journalLines(s_document, "print "),
              std::vector<std::string>{"print dialog=1 params="});
}

// Closes the document the earlier tests share, so it has to stay last. No save may be journaled,
// although the markup was reported as modified before.
TEST_F(EmbeddedViewer, EmptyNameClosesTheDocumentAndNothingWasSaved) {
    EXPECT_EQ(server()->SetFileName(bstr(L"").get(), 0, 0, 0), S_OK);
    EXPECT_EQ(journalLines(s_document, "close "), std::vector<std::string>{"close command="});
    EXPECT_TRUE(journalLines(s_document, "save ").empty());
}

}  // namespace
}  // namespace mirvox::test
