/*
 * Hosts the viewer control in a window and translates the converter's calls into automation calls
 * on it. The host object owns the embedding, while m_control is the dispatch interface that
 * properties and methods go through. Events travel the other way: bindEvents connects a sink to
 * the control's connection point, and the sink forwards them to the handlers. The owning window
 * learns of size changes and passes them on through the slot that the constructor fills. Teardown
 * runs in a fixed order: slot, events, interface, host.
 */
#include "converter/server/viewer_control_win32.h"

#include <ocidl.h>

#include "converter/com/bstr.h"
#include "converter/com/edrawings_api.h"
#include "converter/com/error_info.h"
#include "converter/logic/viewer_error.h"
#include "converter/server/dispatch_call_win32.h"
#include "converter/server/markup_object_win32.h"

namespace mirvox {

ViewerControlWin32::ViewerControlWin32(HWND parent, ViewerControlWin32*& slot)
    : m_parent(parent), m_slot(slot) {
    m_host = AxHost::create(parent, kViewControlClsid);
    m_control = m_host->dispatch();
    if (!m_control) {
        // The destructor does not run when a constructor throws, so the host is closed here.
        m_host->close();
        throw ViewerError("the viewer control offers no automation interface", E_NOINTERFACE);
    }
    // Published last, so the window cannot reach a control whose construction failed.
    m_slot = this;
}

ViewerControlWin32::~ViewerControlWin32() {
    // Cleared first, so a size message arriving during teardown no longer reaches this object.
    // Events are disconnected next, while the control still exists to accept Unadvise.
    m_slot = nullptr;
    disconnectEvents();
    m_control.reset();
    m_host->close();
}

void ViewerControlWin32::parentResized() {
    if (m_fillParent) {
        fillParent();
    }
}

void ViewerControlWin32::setEnableFeatures(std::int32_t features) {
    putProperty(m_control.get(), kDispEnableFeatures, Variant::fromInt(features));
}

void ViewerControlWin32::setSize(int width, int height) {
    // A fixed size ends fill mode; otherwise the next resize of the parent would overwrite it.
    m_fillParent = false;
    m_host->setRect(RECT{0, 0, width, height});
}

void ViewerControlWin32::fillParent() {
    m_fillParent = true;
    RECT client{};
    GetClientRect(m_parent, &client);
    m_host->setRect(client);
}

void ViewerControlWin32::bindEvents(ViewerEvents* handlers) {
    // Dropping the old connection first keeps at most one sink attached, and a null argument just
    // disconnects. If a later step throws, the control stays without events.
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
    // The sink keeps a plain pointer to the handlers, so they must live until the next bindEvents
    // call or the destruction of this object.
    auto sink = ComPtr<ViewerEventSink>::adopt(new ViewerEventSink(*handlers));
    DWORD cookie = 0;
    hr = point->Advise(static_cast<IDispatch*>(sink.get()), &cookie);
    if (FAILED(hr)) {
        throw ViewerError("cannot connect to the viewer control's events: " + systemErrorText(hr),
                          hr);
    }
    // Stored only after Advise succeeded, so a non-null m_sink implies a valid connection point
    // and cookie; disconnectEvents relies on that.
    m_eventPoint = point;
    m_sink = sink;
    m_cookie = cookie;
}

void ViewerControlWin32::disconnectEvents() {
    if (m_sink) {
        // Detached before Unadvise, so an event fired during the disconnection, or by a control
        // that still holds the sink, is dropped. The m_sink test makes repeated calls harmless.
        m_sink->detach();
        m_eventPoint->Unadvise(m_cookie);
        m_sink.reset();
        m_eventPoint.reset();
        m_cookie = 0;
    }
}

void ViewerControlWin32::openDoc(const std::string& fileName, bool isTemp, bool promptToSave,
                                 bool readOnly, const std::string& command) {
    callMethod(
        m_control.get(), L"OpenDoc",
        {Variant::fromUtf8(fileName), Variant::fromBool(isTemp), Variant::fromBool(promptToSave),
         Variant::fromBool(readOnly), Variant::fromUtf8(command)});
}

void ViewerControlWin32::save(const std::string& saveName, bool saveAs,
                              const std::string& command) {
    callMethod(
        m_control.get(), L"Save",
        {Variant::fromUtf8(saveName), Variant::fromBool(saveAs), Variant::fromUtf8(command)});
}

std::string ViewerControlWin32::fileName() {
    Variant text;
    // The property is converted rather than assumed to be a string; a value that cannot be
    // converted raises ViewerError.
    const HRESULT hr = getProperty(m_control.get(), kDispFileName).changeTo(VT_BSTR, text);
    if (FAILED(hr)) {
        throw ViewerError(systemErrorText(hr), hr);
    }
    return Bstr::utf8Of(V_BSTR(text.get()));
}

void ViewerControlWin32::closeActiveDoc(const std::string& command) {
    callMethod(m_control.get(), L"CloseActiveDoc", {Variant::fromUtf8(command)});
}

void ViewerControlWin32::openMarkupFile(const std::string& fileName) {
    callMethod(m_control.get(), L"OpenMarkupFile", {Variant::fromUtf8(fileName)});
}

bool ViewerControlWin32::isMarkupModified() {
    Variant flag;
    const HRESULT hr = getProperty(m_control.get(), kDispIsMarkupModified).changeTo(VT_BOOL, flag);
    if (FAILED(hr)) {
        throw ViewerError(systemErrorText(hr), hr);
    }
    // Automation's true is -1, not 1, so the flag is compared with VARIANT_FALSE.
    return V_BOOL(flag.get()) != VARIANT_FALSE;
}

void ViewerControlWin32::print(bool showDialog, const std::string& parameters) {
    callMethod(m_control.get(), L"Print",
               {Variant::fromBool(showDialog), Variant::fromUtf8(parameters)});
}

std::unique_ptr<MarkupObject> ViewerControlWin32::createObject(const std::string& progId) {
    Variant result = callMethod(m_control.get(), L"CoCreateInstance", {Variant::fromUtf8(progId)});
    IUnknown* object = nullptr;
    // The object may come back under either interface type; IDispatch derives from IUnknown, so
    // both fit one pointer. Any other type, or a null pointer, makes the method return null, which
    // the caller has to check.
    if (result.type() == VT_DISPATCH) {
        object = V_DISPATCH(result.get());
    } else if (result.type() == VT_UNKNOWN) {
        object = V_UNKNOWN(result.get());
    }
    if (object == nullptr) {
        return nullptr;
    }
    return std::make_unique<MarkupObjectWin32>(ComPtr<IUnknown>(object));
}

}  // namespace mirvox
