#include "converter/server/edrawings_intf_win32.h"

#include <exception>

#include "converter/com/bstr.h"
#include "converter/com/error_info.h"
#include "converter/logic/viewer_error.h"
#include "converter/server/com_server_win32.h"
#include "converter/server/server_identity.h"
#include "converter/server/type_library_win32.h"

namespace mirvox {

namespace {

VARIANT_BOOL variantBool(bool value) {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// The call's HRESULT for a failure: its own OLE error code when that is a failing one,
// E_UNEXPECTED otherwise.
HRESULT raiseToClient(std::int32_t code, const std::string& message) {
    setErrorInfo(IID_IeDrawings2021X64Intf, kProgID, message);
    return code < 0 ? static_cast<HRESULT>(code) : E_UNEXPECTED;
}

}  // namespace

TeDrawings2021X64Intf::TeDrawings2021X64Intf(TMainForm& form) : m_form(form) {
    lockServer();
}

TeDrawings2021X64Intf::~TeDrawings2021X64Intf() {
    unlockServer();
}

template <class Body>
HRESULT TeDrawings2021X64Intf::guarded(Body&& body) {
    SetErrorInfo(0, nullptr);
    AddRef();  // a call in progress keeps the object, whatever its client does meanwhile
    HRESULT hr = S_OK;
    try {
        body();
    } catch (const ViewerError& failure) {
        hr = raiseToClient(failure.code(), failure.what());
    } catch (const std::exception& failure) {
        hr = raiseToClient(0, failure.what());
    }
    Release();
    return hr;
}

void* TeDrawings2021X64Intf::interfaceFor(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IeDrawings2021X64Intf) {
        return static_cast<IeDrawings2021X64Intf*>(this);
    }
    if (iid == IID_ISupportErrorInfo) {
        return static_cast<ISupportErrorInfo*>(this);
    }
    return nullptr;
}

HRESULT STDMETHODCALLTYPE TeDrawings2021X64Intf::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE TeDrawings2021X64Intf::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (info == nullptr) {
        return E_POINTER;
    }
    *info = nullptr;
    if (index != 0) {
        return DISP_E_BADINDEX;
    }
    try {
        *info = serverTypeInfo().detach();
        return S_OK;
    } catch (const ViewerError& failure) {
        return failure.code() < 0 ? failure.code() : E_UNEXPECTED;
    }
}

HRESULT STDMETHODCALLTYPE TeDrawings2021X64Intf::GetIDsOfNames(REFIID iid, LPOLESTR* names,
                                                               UINT count, LCID, DISPID* ids) {
    if (iid != IID_NULL) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    try {
        return DispGetIDsOfNames(serverTypeInfo().get(), names, count, ids);
    } catch (const ViewerError& failure) {
        return failure.code() < 0 ? failure.code() : E_UNEXPECTED;
    }
}

HRESULT STDMETHODCALLTYPE TeDrawings2021X64Intf::Invoke(DISPID member, REFIID iid, LCID, WORD flags,
                                                        DISPPARAMS* params, VARIANT* result,
                                                        EXCEPINFO* exception, UINT* argumentError) {
    if (iid != IID_NULL) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    try {
        return DispInvoke(static_cast<IeDrawings2021X64Intf*>(this), serverTypeInfo().get(), member,
                          flags, params, result, exception, argumentError);
    } catch (const ViewerError& failure) {
        return failure.code() < 0 ? failure.code() : E_UNEXPECTED;
    }
}

HRESULT STDMETHODCALLTYPE TeDrawings2021X64Intf::SetFileName(BSTR AFileName, LONG AHandle,
                                                             LONG ACRC32, LONG AppHandle) {
    return guarded(
        [&] { m_form.vSetFileName(TBstr::utf8Of(AFileName), AHandle, ACRC32, AppHandle); });
}

HRESULT STDMETHODCALLTYPE TeDrawings2021X64Intf::SetPos(LONG Width, LONG Height) {
    return guarded([&] { m_form.SetPos(Width, Height); });
}

HRESULT STDMETHODCALLTYPE TeDrawings2021X64Intf::OpenMarkupFile(BSTR AFileName) {
    return guarded([&] { m_form.OpenMarkupFile(TBstr::utf8Of(AFileName)); });
}

HRESULT STDMETHODCALLTYPE TeDrawings2021X64Intf::get_IsMarkupModified(VARIANT_BOOL* Value) {
    if (Value == nullptr) {
        return E_POINTER;
    }
    return guarded([&] { *Value = variantBool(m_form.IsMarkupModified()); });
}

HRESULT STDMETHODCALLTYPE TeDrawings2021X64Intf::ShowSaveMarkup(BSTR AFileName,
                                                                VARIANT_BOOL /*ASaveAs*/) {
    return guarded([&] { m_form.ShowSaveMarkup(TBstr::utf8Of(AFileName)); });
}

HRESULT STDMETHODCALLTYPE TeDrawings2021X64Intf::ClientIsAutomation(VARIANT_BOOL AValue) {
    return guarded([&] { m_form.ClientIsAutomation(AValue != VARIANT_FALSE); });
}

HRESULT STDMETHODCALLTYPE TeDrawings2021X64Intf::Print(BSTR AParam) {
    return guarded([&] { m_form.Print(TBstr::utf8Of(AParam)); });
}

HRESULT STDMETHODCALLTYPE TeDrawings2021X64Intf::SaveAsHTML(BSTR AFileName,
                                                            VARIANT_BOOL* ARetValue) {
    if (ARetValue == nullptr) {
        return E_POINTER;
    }
    *ARetValue = VARIANT_FALSE;
    return guarded([&] { *ARetValue = variantBool(m_form.SaveAsHTML(TBstr::utf8Of(AFileName))); });
}

HRESULT STDMETHODCALLTYPE TeDrawings2021X64Intf::SaveAsSTL(BSTR AFileName,
                                                           VARIANT_BOOL* ARetValue) {
    if (ARetValue == nullptr) {
        return E_POINTER;
    }
    *ARetValue = VARIANT_FALSE;
    return guarded([&] { *ARetValue = variantBool(m_form.SaveAsSTL(TBstr::utf8Of(AFileName))); });
}

HRESULT STDMETHODCALLTYPE TeDrawings2021X64Intf::SaveAseDrawings(BSTR AFileName, BSTR ADesExtName,
                                                                 VARIANT_BOOL* ARetValue) {
    if (ARetValue == nullptr) {
        return E_POINTER;
    }
    *ARetValue = VARIANT_FALSE;
    return guarded([&] {
        *ARetValue = variantBool(
            m_form.SaveAseDrawings(TBstr::utf8Of(AFileName), TBstr::utf8Of(ADesExtName)));
    });
}

HRESULT STDMETHODCALLTYPE TeDrawings2021X64Intf::InterfaceSupportsErrorInfo(REFIID iid) {
    return iid == IID_IeDrawings2021X64Intf ? S_OK : S_FALSE;
}

}  // namespace mirvox
