#include "converter/server/viewer_control_win32.h"

#include <ocidl.h>

#include "converter/com/bstr.h"
#include "converter/com/edrawings_api.h"
#include "converter/com/error_info.h"
#include "converter/logic/viewer_error.h"
#include "converter/server/dispatch_call_win32.h"
#include "converter/server/markup_object_win32.h"

namespace mirvox {

TViewerControlWin32::TViewerControlWin32(HWND parent, TViewerControlWin32*& slot)
    : m_parent(parent), m_slot(slot) {
    m_host = TAxHost::create(parent, kViewControlClsid);
    m_control = m_host->dispatch();
    if (!m_control) {
        m_host->close();
        throw ViewerError("the viewer control offers no automation interface", E_NOINTERFACE);
    }
    m_slot = this;
}

TViewerControlWin32::~TViewerControlWin32() {
    m_slot = nullptr;
    disconnectEvents();
    m_control.reset();
    m_host->close();
}

void TViewerControlWin32::parentResized() {
    if (m_fillParent) {
        fillParent();
    }
}

void TViewerControlWin32::setEnableFeatures(std::int32_t features) {
    putProperty(m_control.get(), kDispEnableFeatures, TVariant::fromInt(features));
}

void TViewerControlWin32::setSize(int width, int height) {
    m_fillParent = false;
    m_host->setRect(RECT{0, 0, width, height});
}

void TViewerControlWin32::fillParent() {
    m_fillParent = true;
    RECT client{};
    GetClientRect(m_parent, &client);
    m_host->setRect(client);
}

void TViewerControlWin32::bindEvents(IViewerEvents* handlers) {
    disconnectEvents();
    if (handlers == nullptr) {
        return;
    }
    auto container = m_control.query<IConnectionPointContainer>(IID_IConnectionPointContainer);
    if (!container) {
        throw ViewerError("the viewer control has no events", E_NOINTERFACE);
    }
    ComPtr<IConnectionPoint> point;
    HRESULT hr = container->FindConnectionPoint(kViewControlEventsIid, point.put());
    if (FAILED(hr)) {
        throw ViewerError("the viewer control has no events: " + systemErrorText(hr), hr);
    }
    auto sink = ComPtr<TViewerEventSink>::adopt(new TViewerEventSink(*handlers));
    DWORD cookie = 0;
    hr = point->Advise(static_cast<IDispatch*>(sink.get()), &cookie);
    if (FAILED(hr)) {
        throw ViewerError("cannot connect to the viewer control's events: " + systemErrorText(hr),
                          hr);
    }
    m_eventPoint = point;
    m_sink = sink;
    m_cookie = cookie;
}

void TViewerControlWin32::disconnectEvents() {
    if (m_sink) {
        m_sink->detach();
        m_eventPoint->Unadvise(m_cookie);
        m_sink.reset();
        m_eventPoint.reset();
        m_cookie = 0;
    }
}

void TViewerControlWin32::OpenDoc(const std::string& FileName, bool IsTemp, bool PromptToSave,
                                  bool ReadOnly, const std::string& CommandString) {
    callMethod(
        m_control.get(), L"OpenDoc",
        {TVariant::fromUtf8(FileName), TVariant::fromBool(IsTemp), TVariant::fromBool(PromptToSave),
         TVariant::fromBool(ReadOnly), TVariant::fromUtf8(CommandString)});
}

void TViewerControlWin32::Save(const std::string& SaveName, bool SaveAs,
                               const std::string& CommandString) {
    callMethod(m_control.get(), L"Save",
               {TVariant::fromUtf8(SaveName), TVariant::fromBool(SaveAs),
                TVariant::fromUtf8(CommandString)});
}

std::string TViewerControlWin32::FileName() {
    TVariant text;
    const HRESULT hr = getProperty(m_control.get(), kDispFileName).changeTo(VT_BSTR, text);
    if (FAILED(hr)) {
        throw ViewerError(systemErrorText(hr), hr);
    }
    return TBstr::utf8Of(V_BSTR(text.get()));
}

void TViewerControlWin32::CloseActiveDoc(const std::string& CommandString) {
    callMethod(m_control.get(), L"CloseActiveDoc", {TVariant::fromUtf8(CommandString)});
}

void TViewerControlWin32::OpenMarkupFile(const std::string& inFileName) {
    callMethod(m_control.get(), L"OpenMarkupFile", {TVariant::fromUtf8(inFileName)});
}

bool TViewerControlWin32::IsMarkupModified() {
    TVariant flag;
    const HRESULT hr = getProperty(m_control.get(), kDispIsMarkupModified).changeTo(VT_BOOL, flag);
    if (FAILED(hr)) {
        throw ViewerError(systemErrorText(hr), hr);
    }
    return V_BOOL(flag.get()) != VARIANT_FALSE;
}

void TViewerControlWin32::Print(bool ShowDialogue, const std::string& ParametersString) {
    callMethod(m_control.get(), L"Print",
               {TVariant::fromBool(ShowDialogue), TVariant::fromUtf8(ParametersString)});
}

std::unique_ptr<IMarkupObject> TViewerControlWin32::CoCreateInstance(
    const std::string& CLSIDString) {
    TVariant result =
        callMethod(m_control.get(), L"CoCreateInstance", {TVariant::fromUtf8(CLSIDString)});
    IUnknown* object = nullptr;
    if (result.type() == VT_DISPATCH) {
        object = V_DISPATCH(result.get());
    } else if (result.type() == VT_UNKNOWN) {
        object = V_UNKNOWN(result.get());
    }
    if (object == nullptr) {
        return nullptr;
    }
    return std::make_unique<TMarkupObjectWin32>(ComPtr<IUnknown>(object));
}

}  // namespace mirvox
