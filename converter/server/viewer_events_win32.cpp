/*
 * Receives the viewer control's events as automation calls and turns four of them into calls on
 * the handlers. The control obtains the sink's interface through interfaceFor and then calls
 * Invoke with an event number. After detach() the handler pointer is null and Invoke accepts
 * events without acting on them.
 */
#include "converter/server/viewer_events_win32.h"

#include <exception>

#include "converter/com/bstr.h"
#include "converter/com/edrawings_api.h"
#include "converter/com/variant.h"

namespace mirvox {

void* ViewerEventSink::interfaceFor(REFIID iid) {
    // The events interface is a dispatch interface, so the same IDispatch pointer answers for it
    // and for the two base interfaces.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kViewControlEventsIid) {
        return static_cast<IDispatch*>(this);
    }
    return nullptr;
}

HRESULT STDMETHODCALLTYPE ViewerEventSink::GetTypeInfoCount(UINT* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    // Zero announces that no type information is available, in line with GetTypeInfo below.
    return S_OK;
}

HRESULT STDMETHODCALLTYPE ViewerEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info != nullptr) {
        *info = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ViewerEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    // Events arrive by number, so no name lookup is offered.
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ViewerEventSink::Invoke(DISPID member, REFIID, LCID, WORD,
                                                  DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
    if (m_handlers == nullptr) {
        return S_OK;
    }
    try {
        switch (member) {
            case kDispOnFinishedLoadingDocument: {
                std::string fileName;
                if (params != nullptr && params->cArgs >= 1) {
                    // The first argument is the last in the array.
                    Variant text;
                    // With three arguments the first sits at index 2. If it is missing or cannot
                    // become a string, the name stays empty and documentLoaded is still called, so
                    // the end of loading is not lost.
                    if (SUCCEEDED(VariantChangeType(text.get(), &params->rgvarg[params->cArgs - 1],
                                                    0, VT_BSTR))) {
                        fileName = Bstr::utf8Of(V_BSTR(text.get()));
                    }
                }
                m_handlers->documentLoaded(fileName);
                break;
            }
            case kDispOnFinishedSavingDocument:
                m_handlers->documentSaved();
                break;
            case kDispOnFailedLoadingDocument:
                m_handlers->documentLoadFailed();
                break;
            case kDispOnFailedSavingDocument:
                m_handlers->documentSaveFailed();
                break;
            // Other events are ignored and still answered with S_OK.
            default:
                break;
        }
    } catch (const std::exception&) {
        // The handlers report their own failures; nothing may leave through the control.
    }
    return S_OK;
}

}  // namespace mirvox
