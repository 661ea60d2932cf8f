// The conversion server's interface as a client declares it from the published description: the
// ten methods follow IUnknown and IDispatch in this order (vtable indexes 7 to 16).
#pragma once

#include <windows.h>

#include <oaidl.h>

namespace mirvox::test {

inline constexpr GUID kServerIid = {
    0xA396FAF6, 0x561D, 0x48BB, {0x9A, 0x4B, 0x4E, 0x21, 0xBD, 0xC0, 0x4D, 0x37}};
inline constexpr GUID kServerClsid = {
    0xF5EC6F47, 0x32E7, 0x4A43, {0x86, 0xC9, 0x0D, 0xD8, 0xBC, 0xBB, 0x2B, 0x08}};
inline constexpr GUID kServerLibid = {
    0xE2288B84, 0xFCAF, 0x40B3, {0xB6, 0x08, 0x35, 0x9E, 0x1F, 0xA3, 0xC2, 0x4C}};
// Also the source name that a late-bound client finds in the exception of a failed call.
inline constexpr const wchar_t* kServerProgID = L"Mirvox.eDrawings2021X64Intf";

// The order of declaration is the binary contract. Three IUnknown and four IDispatch methods fill
// indexes 0 to 6, so SetFileName is 7 and SaveAseDrawings is 16. Moving, adding or removing a
// method in between would send calls to the wrong slot.
struct IConversionServer : public IDispatch {
    // LONG has 32 bits in a 64-bit process too, so a client narrows its window handle to pass it.
    virtual HRESULT STDMETHODCALLTYPE SetFileName(BSTR AFileName, LONG AHandle, LONG ACRC32,
                                                  LONG AppHandle) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPos(LONG Width, LONG Height) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenMarkupFile(BSTR AFileName) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_IsMarkupModified(VARIANT_BOOL* Value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowSaveMarkup(BSTR AFileName, VARIANT_BOOL ASaveAs) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClientIsAutomation(VARIANT_BOOL AValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE Print(BSTR AParam) = 0;
    // The result of the conversion comes through `ARetValue`, apart from the HRESULT of the call
    // itself.
    virtual HRESULT STDMETHODCALLTYPE SaveAsHTML(BSTR AFileName, VARIANT_BOOL* ARetValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveAsSTL(BSTR AFileName, VARIANT_BOOL* ARetValue) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveAseDrawings(BSTR AFileName, BSTR ADesExtName,
                                                      VARIANT_BOOL* ARetValue) = 0;
};

}  // namespace mirvox::test
