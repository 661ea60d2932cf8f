// A late-bound C++ client: every member through IDispatch by its DISPID.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "converter/com/variant.h"
#include "converter/tests/com_client_support.h"
#include "converter/tests/server_fixture.h"
#include "support/temp_dir.h"

namespace mirvox::test {
namespace {

namespace fs = std::filesystem;

// All tests of the suite share one server object and one folder, so state left in the server by
// one test is seen by the next. Each test uses document names of its own.
class DispatchClient : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_folder = std::make_unique<kavrin::test::TempDir>();
        s_server = createServer().query<IDispatch>(IID_IDispatch);
    }
    static void TearDownTestSuite() {
        // The order matters: the server can end only after its last reference is released, and the
        // folder is removed after that, when no server process can still hold a file in it.
        s_server.reset();
        EXPECT_TRUE(waitForServerCount(0));
        s_folder.reset();
    }
    // A fatal failure here skips the test body, which would otherwise call through an empty
    // pointer.
    void SetUp() override { ASSERT_TRUE(s_server) << "no server object"; }

    // The text is more than filler: the substitute control takes instructions from it, such as
    // "open: error".
    fs::path source(const std::string& name, const std::string& text = "a document\n") {
        const fs::path path = s_folder->path() / name;
        writeText(path, text);
        return path;
    }

    // Invokes `member` with `args` in declaration order.
    HRESULT invoke(DISPID member, WORD flags, const std::vector<Variant>& args, Variant& result,
                   EXCEPINFO& exception) {
        // Invoke expects the last argument first: SetPos(320, 200) travels as {200, 320}. The
        // copies are shallow, so `args` still owns the strings, must outlive the call, and is the
        // only one to free them.
        std::vector<VARIANT> reversed;
        for (auto it = args.rbegin(); it != args.rend(); ++it) {
            reversed.push_back(*it->get());
        }
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        // Cleared so that its string pointers are null if the server fills in nothing. After an
        // exception they belong to the caller.
        exception = EXCEPINFO{};
        UINT argumentError = 0;
        return s_server->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result.get(),
                                &exception, &argumentError);
    }
    HRESULT call(DISPID member, const std::vector<Variant>& args, Variant& result) {
        EXCEPINFO exception{};
        const HRESULT hr = invoke(member, DISPATCH_METHOD, args, result, exception);
        // Freeing is right after a success too, since SysFreeString ignores null.
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
        return hr;
    }

    inline static std::unique_ptr<kavrin::test::TempDir> s_folder;
    inline static ComPtr<IDispatch> s_server;
};

TEST_F(DispatchClient, NamesMapToTheirDispids) {
    const std::pair<const wchar_t*, DISPID> members[] = {
        {L"SetFileName", 201},    {L"SetPos", 202},
        {L"OpenMarkupFile", 203}, {L"IsMarkupModified", 204},
        {L"ShowSaveMarkup", 205}, {L"ClientIsAutomation", 206},
        {L"Print", 207},          {L"SaveAsHTML", 208},
        {L"SaveAsSTL", 209},      {L"SaveAseDrawings", 210},
    };
    for (const auto& [name, expected] : members) {
        // The cast is needed because GetIDsOfNames takes pointers to non-const text.
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(s_server->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
        EXPECT_EQ(id, expected);
    }
}

TEST_F(DispatchClient, EveryMemberByDispid) {
    const fs::path part = source("Part.sldprt");
    const fs::path model = source("Model.eprt");
    const fs::path shape = source("Shape.SLDASM");
    Variant result;
    EXCEPINFO exception{};

    // Read before any document is shown, so the answer must be false.
    ASSERT_EQ(invoke(204, DISPATCH_PROPERTYGET, {}, result, exception), S_OK);
    EXPECT_EQ(result.type(), VT_BOOL);
    EXPECT_EQ(V_BOOL(result.get()), VARIANT_FALSE);

    EXPECT_EQ(call(203, {Variant::fromText(part.wstring())}, result), S_OK);
    EXPECT_EQ(call(205, {Variant::fromText(part.wstring()), Variant::fromBool(true)}, result),
              S_OK);
    EXPECT_EQ(call(207, {Variant::fromText(L"copies=1")}, result), S_OK);
    // An empty name exercises the method without embedding the window; an embedded window would
    // refuse the conversions below.
    EXPECT_EQ(call(201,
                   {Variant::fromText(L""), Variant::fromInt(0), Variant::fromInt(0),
                    Variant::fromInt(0)},
                   result),
              S_OK);
    EXPECT_EQ(call(206, {Variant::fromBool(true)}, result), S_OK);
    // The effect is read from the window itself, in the server's process.
    EXPECT_NE(GetWindowLongPtrW(findServerWindow(), GWL_EXSTYLE) & WS_EX_NOACTIVATE, 0);
    EXPECT_EQ(call(202, {Variant::fromInt(320), Variant::fromInt(200)}, result), S_OK);
    RECT frame{};
    GetWindowRect(findServerWindow(), &frame);
    EXPECT_EQ(frame.right - frame.left, 320);
    EXPECT_EQ(frame.bottom - frame.top, 200);

    struct Conversion {
        DISPID member;
        fs::path source;
        const wchar_t* desExt;
        std::wstring target;
        std::size_t saves;
    };
    // Part.sldprt becomes Part.sldprt.html with one save, Model.eprt becomes Model.eprt.stl with
    // two, and Shape.SLDASM becomes Shape.SLDASM.easm with one. A null `desExt` marks the methods
    // that take only the file name.
    const Conversion conversions[] = {
        {208, part, nullptr, L".html", 1},
        {209, model, nullptr, L".stl", 2},
        {210, shape, L".easm", L".easm", 1},
    };
    for (const auto& c : conversions) {
        SCOPED_TRACE(c.member);
        std::vector<Variant> args{Variant::fromText(c.source.wstring())};
        if (c.desExt != nullptr) {
            args.push_back(Variant::fromText(c.desExt));
        }
        Variant converted;
        EXPECT_EQ(call(c.member, args, converted), S_OK);
        EXPECT_EQ(converted.type(), VT_BOOL);
        EXPECT_EQ(V_BOOL(converted.get()), VARIANT_TRUE);  // -1
        EXPECT_TRUE(fs::exists(c.source.wstring() + c.target));
        // Each source has its own journal, so saves of the other conversions are not counted.
        EXPECT_EQ(journalLines(c.source, "save ").size(), c.saves);
    }
}

TEST_F(DispatchClient, FailureArrivesAsAnExceptionFromTheServer) {
    const fs::path document = source("Refused.sldprt", "open: error\n");
    Variant result;
    EXCEPINFO exception{};

    // Uses invoke() directly because call() would free the exception's strings before they could
    // be checked.
    EXPECT_EQ(
        invoke(208, DISPATCH_METHOD, {Variant::fromText(document.wstring())}, result, exception),
        DISP_E_EXCEPTION);

    // Taken over before the checks, so the strings are freed even when one of them fails.
    Bstr source = Bstr::adopt(exception.bstrSource);
    Bstr description = Bstr::adopt(exception.bstrDescription);
    Bstr help = Bstr::adopt(exception.bstrHelpFile);
    // Invoke itself returns only DISP_E_EXCEPTION; the real cause is in `scode`, here 0x80070005,
    // made from Windows error 5.
    EXPECT_EQ(exception.scode, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED));
    EXPECT_EQ(source.wide(), kServerProgID);
    EXPECT_EQ(description.wide(), L"the substitute refuses to open " + document.wstring());
}

}  // namespace
}  // namespace mirvox::test
