/*
 * Turns the COM calls of an automation client into calls on the conversion window. An early-bound
 * client enters the interface methods directly; a late-bound one comes through Invoke, which uses
 * the type information to reach the same methods. Their work runs inside guarded, which translates
 * exceptions into an HRESULT and error information for the client. What one call changes stays in
 * the window, so objects created for the same window share it.
 */
#include "converter/server/automation_object_win32.h"

#include <exception>

#include "converter/com/bstr.h"
#include "converter/com/error_info.h"
#include "converter/logic/viewer_error.h"
#include "converter/server/com_server_win32.h"
#include "converter/server/server_identity.h"
#include "converter/server/type_library_win32.h"

namespace mirvox {

namespace {

// VARIANT_TRUE is -1, not 1, so a C++ bool must be mapped rather than assigned.
VARIANT_BOOL variantBool(bool value) {
    return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// The call's HRESULT for a failure: its own OLE error code when that is a failing one,
// E_UNEXPECTED otherwise.
HRESULT raiseToClient(std::int32_t code, const std::string& message) {
    setErrorInfo(IID_IeDrawings2021X64Intf, kProgID, message);
    // A failing HRESULT has its top bit set and is negative as a signed number: 0x80004005 goes
    // back unchanged, while 0, the code of a failure that has none, becomes E_UNEXPECTED.
    return code < 0 ? static_cast<HRESULT>(code) : E_UNEXPECTED;
}

}  // namespace

// The window is borrowed and must outlive the object. The lock taken here is given back by the
// destructor, so the two must stay paired.
AutomationObject::AutomationObject(ConversionWindow& window) : m_window(window) {
    lockServer();
}

AutomationObject::~AutomationObject() {
    unlockServer();
}

template <class Body>
HRESULT AutomationObject::guarded(Body&& body) {
    // Error information belongs to the thread and outlasts a call; without clearing it, the client
    // could read an earlier failure as this call's.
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
    // This may be the last reference and destroy the object, so the result sits in a local
    // variable and no member is touched afterwards.
    Release();
    return hr;
}

void* AutomationObject::interfaceFor(REFIID iid) {
    // IUnknown is answered with the same base pointer on every query, since COM clients compare
    // IUnknown pointers to tell whether two interfaces belong to one object.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IeDrawings2021X64Intf) {
        return static_cast<IeDrawings2021X64Intf*>(this);
    }
    if (iid == IID_ISupportErrorInfo) {
        return static_cast<ISupportErrorInfo*>(this);
    }
    return nullptr;
}

HRESULT STDMETHODCALLTYPE AutomationObject::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 1;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE AutomationObject::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (info == nullptr) {
        return E_POINTER;
    }
    *info = nullptr;
    // GetTypeInfoCount reports one description, so 0 is the only valid index.
    if (index != 0) {
        return DISP_E_BADINDEX;
    }
    // detach passes the reference on to the client, which has to release it.
    try {
        *info = serverTypeInfo().detach();
        return S_OK;
    } catch (const ViewerError& failure) {
        return failure.code() < 0 ? failure.code() : E_UNEXPECTED;
    }
}

HRESULT STDMETHODCALLTYPE AutomationObject::GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count,
                                                          LCID, DISPID* ids) {
    if (iid != IID_NULL) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    try {
        return DispGetIDsOfNames(serverTypeInfo().get(), names, count, ids);
    } catch (const ViewerError& failure) {
        return failure.code() < 0 ? failure.code() : E_UNEXPECTED;
    }
}

HRESULT STDMETHODCALLTYPE AutomationObject::Invoke(DISPID member, REFIID iid, LCID, WORD flags,
                                                   DISPPARAMS* params, VARIANT* result,
                                                   EXCEPINFO* exception, UINT* argumentError) {
    if (iid != IID_NULL) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    try {
        // DispInvoke calls through the vtable that the type information describes, so the pointer
        // must be cast to exactly that interface. The method it reaches applies guarded itself.
        return DispInvoke(static_cast<IeDrawings2021X64Intf*>(this), serverTypeInfo().get(), member,
                          flags, params, result, exception, argumentError);
    } catch (const ViewerError& failure) {
        return failure.code() < 0 ? failure.code() : E_UNEXPECTED;
    }
}

HRESULT STDMETHODCALLTYPE AutomationObject::SetFileName(BSTR AFileName, LONG AHandle, LONG ACRC32,
                                                        LONG AppHandle) {
    return guarded(
        [&] { m_window.setFileName(Bstr::utf8Of(AFileName), AHandle, ACRC32, AppHandle); });
}

HRESULT STDMETHODCALLTYPE AutomationObject::SetPos(LONG Width, LONG Height) {
    // The two numbers are a size; this call passes no position to the window.
    return guarded([&] { m_window.resize(Width, Height); });
}

HRESULT STDMETHODCALLTYPE AutomationObject::OpenMarkupFile(BSTR AFileName) {
    return guarded([&] { m_window.openMarkupFile(Bstr::utf8Of(AFileName)); });
}

HRESULT STDMETHODCALLTYPE AutomationObject::get_IsMarkupModified(VARIANT_BOOL* Value) {
    if (Value == nullptr) {
        return E_POINTER;
    }
    return guarded([&] { *Value = variantBool(m_window.isMarkupModified()); });
}

HRESULT STDMETHODCALLTYPE AutomationObject::ShowSaveMarkup(BSTR AFileName,
                                                           VARIANT_BOOL /*ASaveAs*/) {
    // The save-as flag has no effect here: the window receives the file name alone.
    return guarded([&] { m_window.saveMarkup(Bstr::utf8Of(AFileName)); });
}

HRESULT STDMETHODCALLTYPE AutomationObject::ClientIsAutomation(VARIANT_BOOL AValue) {
    // Comparing with VARIANT_FALSE accepts any nonzero value as true, including the 1 that some
    // clients pass instead of -1.
    return guarded([&] { m_window.setClientIsAutomation(AValue != VARIANT_FALSE); });
}

HRESULT STDMETHODCALLTYPE AutomationObject::Print(BSTR AParam) {
    return guarded([&] { m_window.print(Bstr::utf8Of(AParam)); });
}

HRESULT STDMETHODCALLTYPE AutomationObject::SaveAsHTML(BSTR AFileName, VARIANT_BOOL* ARetValue) {
    if (ARetValue == nullptr) {
        return E_POINTER;
    }
    *ARetValue = VARIANT_FALSE;
    // The result was preset to VARIANT_FALSE, so a save that raises leaves a defined value behind.
    // The file name is converted inside the body, which lets guarded handle a failure of the
    // conversion too.
    return guarded([&] { *ARetValue = variantBool(m_window.saveAsHtml(Bstr::utf8Of(AFileName))); });
}

HRESULT STDMETHODCALLTYPE AutomationObject::SaveAsSTL(BSTR AFileName, VARIANT_BOOL* ARetValue) {
    if (ARetValue == nullptr) {
        return E_POINTER;
    }
    *ARetValue = VARIANT_FALSE;
    return guarded([&] { *ARetValue = variantBool(m_window.saveAsStl(Bstr::utf8Of(AFileName))); });
}

HRESULT STDMETHODCALLTYPE AutomationObject::SaveAseDrawings(BSTR AFileName, BSTR ADesExtName,
                                                            VARIANT_BOOL* ARetValue) {
    if (ARetValue == nullptr) {
        return E_POINTER;
    }
    *ARetValue = VARIANT_FALSE;
    // Both strings are converted before the window is called, so a failing conversion starts no
    // save.
    return guarded([&] {
        *ARetValue = variantBool(
            m_window.saveAsEDrawings(Bstr::utf8Of(AFileName), Bstr::utf8Of(ADesExtName)));
    });
}

HRESULT STDMETHODCALLTYPE AutomationObject::InterfaceSupportsErrorInfo(REFIID iid) {
    return iid == IID_IeDrawings2021X64Intf ? S_OK : S_FALSE;
}

}  // namespace mirvox
