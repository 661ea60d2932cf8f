// AutomationObject: the automation object. It has no state of its own: every method forwards
// to the process's conversion window, and a failure becomes a failing HRESULT with rich error
// information whose source is the ProgID.
#pragma once

#include "Mirvox_h.h"
#include "converter/com/com_object.h"
#include "converter/logic/conversion_window.h"

namespace mirvox {

// Each object holds the server process (lockServer) from its creation until its last release.
class AutomationObject final : public ComObject<ObjectLifetime::Counted, AutomationObject,
                                                IeDrawings2021X64Intf, ISupportErrorInfo> {
public:
    explicit AutomationObject(ConversionWindow& window);

    // IDispatch, described by the program's type library
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID lcid,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override;

    // IeDrawings2021X64Intf
    HRESULT STDMETHODCALLTYPE SetFileName(BSTR AFileName, LONG AHandle, LONG ACRC32,
                                          LONG AppHandle) override;
    HRESULT STDMETHODCALLTYPE SetPos(LONG Width, LONG Height) override;
    HRESULT STDMETHODCALLTYPE OpenMarkupFile(BSTR AFileName) override;
    HRESULT STDMETHODCALLTYPE get_IsMarkupModified(VARIANT_BOOL* Value) override;
    HRESULT STDMETHODCALLTYPE ShowSaveMarkup(BSTR AFileName, VARIANT_BOOL ASaveAs) override;
    HRESULT STDMETHODCALLTYPE ClientIsAutomation(VARIANT_BOOL AValue) override;
    HRESULT STDMETHODCALLTYPE Print(BSTR AParam) override;
    HRESULT STDMETHODCALLTYPE SaveAsHTML(BSTR AFileName, VARIANT_BOOL* ARetValue) override;
    HRESULT STDMETHODCALLTYPE SaveAsSTL(BSTR AFileName, VARIANT_BOOL* ARetValue) override;
    HRESULT STDMETHODCALLTYPE SaveAseDrawings(BSTR AFileName, BSTR ADesExtName,
                                              VARIANT_BOOL* ARetValue) override;

    // ISupportErrorInfo
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override;

private:
    friend ComObject;
    ~AutomationObject();
    void* interfaceFor(REFIID iid);

    // Runs `body`; a failure it raises becomes the call's HRESULT and error information.
    template <class Body>
    HRESULT guarded(Body&& body);

    ConversionWindow& m_window;
};

}  // namespace mirvox
