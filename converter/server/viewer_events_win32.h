// ViewerEventSink: receives the viewer control's events through its connection point and hands
// the completion and failure events to the conversion window's handlers.
#pragma once

#include <windows.h>

#include <oaidl.h>

#include "converter/com/com_object.h"
#include "converter/logic/viewer_control.h"

namespace mirvox {

class ViewerEventSink final
    : public ComObject<ObjectLifetime::Counted, ViewerEventSink, IDispatch> {
public:
    explicit ViewerEventSink(ViewerEvents& handlers) : m_handlers(&handlers) {}

    // The control may still hold the sink after it was disconnected: it then does nothing.
    void detach() { m_handlers = nullptr; }

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID iid, LCID lcid, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override;

private:
    friend ComObject;
    ~ViewerEventSink() = default;
    void* interfaceFor(REFIID iid);

    ViewerEvents* m_handlers;
};

}  // namespace mirvox
