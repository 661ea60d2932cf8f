// The type library as the registry offers it to clients.
#include <gtest/gtest.h>

#include <string>

#include "converter/com/bstr.h"
#include "converter/com/com_ptr.h"
#include "converter/tests/conversion_server_client.h"

namespace mirvox::test {
namespace {

class TypeLibrary : public ::testing::Test {
protected:
    // Loads version 1.0 of the library for locale 0x409 by its identifier, so the registration is
    // tested along with the contents. A failed assertion here keeps the test body from running,
    // which is why the bodies use the library without checking it.
    void SetUp() override {
        ASSERT_EQ(LoadRegTypeLib(kServerLibid, 1, 0, 0x409, library.put()), S_OK);
    }

    // MEMBERID_NIL selects the type itself instead of one of its members; the null arguments leave
    // out the name, help context and help file.
    std::wstring docString(ITypeInfo* info) {
        Bstr text;
        info->GetDocumentation(MEMBERID_NIL, nullptr, text.put(), nullptr, nullptr);
        return text.wide();
    }

    ComPtr<ITypeLib> library;
};

TEST_F(TypeLibrary, HoldsTheInterfaceAndTheClassOnly) {
    // The structure belongs to the type library and has to go back through ReleaseTLibAttr. The
    // checks up to there are EXPECTs because a failing ASSERT would return from the test and skip
    // the release.
    TLIBATTR* attributes = nullptr;
    ASSERT_EQ(library->GetLibAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->lcid, 0x409u);
    EXPECT_EQ(attributes->wMajorVerNum, 1);
    EXPECT_EQ(attributes->wMinorVerNum, 0);
    EXPECT_EQ(attributes->syskind, SYS_WIN64);
    library->ReleaseTLibAttr(attributes);
    Bstr name;
    // Index -1 asks for the documentation of the library itself, not of a type in it.
    library->GetDocumentation(-1, name.put(), nullptr, nullptr, nullptr);
    EXPECT_EQ(name.wide(), L"Mirvox");
    // The dual interface counts once, although it can be viewed as a dispatch and as a vtable
    // type; the class is the other entry.
    EXPECT_EQ(library->GetTypeInfoCount(), 2u);
}

TEST_F(TypeLibrary, ClassIsCreatableWithTheInterfaceAsDefault) {
    ComPtr<ITypeInfo> coclass;
    ASSERT_EQ(library->GetTypeInfoOfGuid(kServerClsid, coclass.put()), S_OK);
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(coclass->GetTypeAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->typekind, TKIND_COCLASS);
    EXPECT_NE(attributes->wTypeFlags & TYPEFLAG_FCANCREATE, 0);
    // With a single implemented interface, index 0 is the one to examine below.
    EXPECT_EQ(attributes->cImplTypes, 1);
    coclass->ReleaseTypeAttr(attributes);
    EXPECT_EQ(docString(coclass.get()), L"eDrawings2021X64Intf Object");
    Bstr className;
    coclass->GetDocumentation(MEMBERID_NIL, className.put(), nullptr, nullptr, nullptr);
    EXPECT_EQ(className.wide(), L"eDrawings2021X64Intf");

    INT flags = 0;
    ASSERT_EQ(coclass->GetImplTypeFlags(0, &flags), S_OK);
    EXPECT_NE(flags & IMPLTYPEFLAG_FDEFAULT, 0);
    // A reference handle has meaning only to the type info that issued it, so the same coclass
    // object must resolve it.
    HREFTYPE reference = 0;
    ASSERT_EQ(coclass->GetRefTypeOfImplType(0, &reference), S_OK);
    ComPtr<ITypeInfo> implemented;
    ASSERT_EQ(coclass->GetRefTypeInfo(reference, implemented.put()), S_OK);
    TYPEATTR* interfaceAttributes = nullptr;
    ASSERT_EQ(implemented->GetTypeAttr(&interfaceAttributes), S_OK);
    EXPECT_TRUE(IsEqualGUID(interfaceAttributes->guid, kServerIid));
    implemented->ReleaseTypeAttr(interfaceAttributes);
}

TEST_F(TypeLibrary, InterfaceIsDualWithItsMethodsInTableOrder) {
    ComPtr<ITypeInfo> dispatch;
    ASSERT_EQ(library->GetTypeInfoOfGuid(kServerIid, dispatch.put()), S_OK);
    TYPEATTR* attributes = nullptr;
    ASSERT_EQ(dispatch->GetTypeAttr(&attributes), S_OK);
    // Looking a dual interface up by its GUID yields the dispatch half first.
    EXPECT_EQ(attributes->typekind, TKIND_DISPATCH);
    EXPECT_NE(attributes->wTypeFlags & TYPEFLAG_FDUAL, 0);
    EXPECT_EQ(attributes->wMajorVerNum, 0);
    EXPECT_EQ(attributes->wMinorVerNum, 0);
    dispatch->ReleaseTypeAttr(attributes);
    EXPECT_EQ(docString(dispatch.get()), L"Dispatch interface for eDrawings2021X64Intf Object");

    // The vtable half of the dual interface.
    HREFTYPE reference = 0;
    // On a dual interface, index -1 leads from the dispatch half to its vtable counterpart.
    ASSERT_EQ(dispatch->GetRefTypeOfImplType(-1, &reference), S_OK);
    ComPtr<ITypeInfo> vtable;
    ASSERT_EQ(dispatch->GetRefTypeInfo(reference, vtable.put()), S_OK);
    ASSERT_EQ(vtable->GetTypeAttr(&attributes), S_OK);
    EXPECT_EQ(attributes->typekind, TKIND_INTERFACE);
    // The count is copied because the attributes may not be read after their release.
    const WORD functions = attributes->cFuncs;
    vtable->ReleaseTypeAttr(attributes);

    struct Method {
        const wchar_t* name;
        MEMBERID id;
        INVOKEKIND kind;
        // Counts the return value parameter too, so a property getter without arguments has 1.
        SHORT params;
        bool lastIsRetval;
    };
    const Method methods[] = {
        {L"SetFileName", 201, INVOKE_FUNC, 4, false},
        {L"SetPos", 202, INVOKE_FUNC, 2, false},
        {L"OpenMarkupFile", 203, INVOKE_FUNC, 1, false},
        {L"IsMarkupModified", 204, INVOKE_PROPERTYGET, 1, true},
        {L"ShowSaveMarkup", 205, INVOKE_FUNC, 2, false},
        {L"ClientIsAutomation", 206, INVOKE_FUNC, 1, false},
        {L"Print", 207, INVOKE_FUNC, 1, false},
        {L"SaveAsHTML", 208, INVOKE_FUNC, 2, true},
        {L"SaveAsSTL", 209, INVOKE_FUNC, 2, true},
        {L"SaveAseDrawings", 210, INVOKE_FUNC, 3, true},
    };
    // This must be an ASSERT: the loop uses the library's count to index the expected table, and a
    // larger count would read past its end.
    ASSERT_EQ(functions, std::size(methods));
    for (UINT index = 0; index < functions; ++index) {
        const Method& expected = methods[index];
        SCOPED_TRACE(index);
        FUNCDESC* function = nullptr;
        ASSERT_EQ(vtable->GetFuncDesc(index, &function), S_OK);
        Bstr name;
        vtable->GetDocumentation(function->memid, name.put(), nullptr, nullptr, nullptr);
        EXPECT_EQ(name.wide(), expected.name);
        EXPECT_EQ(function->memid, expected.id);
        EXPECT_EQ(function->invkind, expected.kind);
        // Seven slots come first, three of IUnknown and four of IDispatch. With 8-byte pointers
        // the first method lies at 7 * 8 = 56 and the tenth at 16 * 8 = 128.
        EXPECT_EQ(function->oVft, static_cast<SHORT>((7 + index) * sizeof(void*)));
        EXPECT_EQ(function->callconv, CC_STDCALL);
        // In the vtable view a method returns HRESULT, and its logical result moves to a trailing
        // out parameter.
        EXPECT_EQ(function->elemdescFunc.tdesc.vt, VT_HRESULT);
        EXPECT_EQ(function->cParams, expected.params);
        // A wrong parameter count does not end the test, so the check against 0 keeps the index
        // below from wrapping.
        if (expected.lastIsRetval && function->cParams > 0) {
            const ELEMDESC& last = function->lprgelemdescParam[function->cParams - 1];
            // The mask ignores other flags but demands both of these together.
            EXPECT_EQ(last.paramdesc.wParamFlags & (PARAMFLAG_FOUT | PARAMFLAG_FRETVAL),
                      PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
            EXPECT_EQ(last.tdesc.vt, VT_PTR);
            // A VARIANT_BOOL* is described in two steps, a pointer whose target is VT_BOOL.
            EXPECT_EQ(last.tdesc.lptdesc->vt, VT_BOOL);
        }
        vtable->ReleaseFuncDesc(function);
    }
}

}  // namespace
}  // namespace mirvox::test
