// TViewerEventSink: receives the viewer control's events through its connection point and hands
// the completion and failure events to the conversion window's handlers.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include "viewer_control.h"

namespace mirvox {

class TViewerEventSink final : public IDispatch {
public:
    explicit TViewerEventSink(IViewerEvents& handlers) : m_handlers(&handlers) {}

    // The control may still hold the sink after it was disconnected: it then does nothing.
    void detach() { m_handlers = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override;

private:
    ~TViewerEventSink() = default;

    IViewerEvents* m_handlers;
    LONG m_refs = 1;
};

}  // namespace mirvox
