// What the conversion server knows of the eDrawings viewer control: its class, interfaces and the
// markup interface whose markup save method it calls. The identifiers are the control's own.
#pragma once

#include <windows.h>

#include <oaidl.h>

namespace mirvox {

// EModelNonVersionSpecificViewControl, created as a hosted ActiveX control.
inline constexpr GUID kViewControlClsid = {
    0x22945A69, 0x1191, 0x4DCF, {0x9E, 0x6F, 0x40, 0x9B, 0xDE, 0x94, 0xD1, 0x01}};
// IEModelViewControl, the control's default dual interface.
inline constexpr GUID kViewControlIid = {
    0x1290CE58, 0xCE00, 0x451C, {0x89, 0x50, 0x70, 0x6B, 0xCD, 0x96, 0xA6, 0x48}};
// The control's event interface.
inline constexpr GUID kViewControlEventsIid = {
    0xCEE0D6AD, 0xC251, 0x430C, {0xBA, 0x88, 0xFE, 0x23, 0x7B, 0x13, 0x8B, 0x91}};
// The markup interface of the markup object.
inline constexpr GUID kMarkupControlIid = {
    0x8E74AC10, 0x7914, 0x433E, {0x97, 0xB6, 0xF1, 0xC5, 0x5E, 0xF2, 0x0C, 0xD2}};

// DISPIDs of the control's properties and events.
inline constexpr DISPID kDispFileName = 1;
inline constexpr DISPID kDispEnableFeatures = 9;
inline constexpr DISPID kDispIsMarkupModified = 10;
inline constexpr DISPID kDispOnFinishedLoadingDocument = 3;
inline constexpr DISPID kDispOnFinishedSavingDocument = 4;
inline constexpr DISPID kDispOnFailedLoadingDocument = 5;
inline constexpr DISPID kDispOnFailedSavingDocument = 6;

// The markup interface as far as the server uses it: the markup save method is the seventh
// method after those of IUnknown and IDispatch (vtable index 13).
struct IEModelMarkupControl : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveMarkup(BSTR fileName, VARIANT_BOOL flag) = 0;
};

inline constexpr int kMarkupSaveVtableIndex = 13;

}  // namespace mirvox
