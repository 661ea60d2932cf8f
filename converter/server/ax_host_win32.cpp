/*
 * Brings a control to life inside a parent window and answers the questions it asks its container.
 * Creation gives the control its site first and then activates it; during activation the control
 * may call back for the window and rectangles. From then on m_rect is the shared record of its
 * position, whether the owner or the control changes it. The host and the control refer to each
 * other, so close must be called to part them.
 */
#include "converter/server/ax_host_win32.h"

#include <string>

#include "converter/com/error_info.h"
#include "converter/logic/viewer_error.h"

namespace mirvox {

namespace {

constexpr const char* kCannotCreate = "不能创建 eDrawings 查看控件：";

}  // namespace

ComPtr<AxHost> AxHost::create(HWND parent, const CLSID& clsid) {
    ComPtr<IOleObject> object;
    HRESULT hr =
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, object.putVoid());
    if (FAILED(hr)) {
        throw ViewerError(kCannotCreate + systemErrorText(hr), hr);
    }
    // Takes over the reference the new object starts with, without adding another.
    auto host = ComPtr<AxHost>::adopt(new AxHost(parent));
    // Stored before activation so that close can undo a half-finished creation.
    host->m_object = object;
    // The site comes before initialisation and activation because the control reaches its
    // container through it.
    object->SetClientSite(static_cast<IOleClientSite*>(host.get()));
    // Controls without this interface are used as they are; the others expect InitNew once before
    // further use.
    if (auto persist = object.query<IPersistStreamInit>(IID_IPersistStreamInit)) {
        persist->InitNew();
    }
    object->SetHostNames(L"Mirvox", nullptr);
    RECT rect = host->m_rect;
    hr = object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, static_cast<IOleClientSite*>(host.get()),
                        0, parent, &rect);
    if (FAILED(hr)) {
        // m_inPlace is still empty here, so close skips the deactivation, closes the object and
        // takes the site away. Dropping the host alone would leave the control's reference to it
        // in place.
        host->close();
        throw ViewerError(kCannotCreate + systemErrorText(hr), hr);
    }
    host->m_inPlace = object.query<IOleInPlaceObject>(IID_IOleInPlaceObject);
    return host;
}

ComPtr<IDispatch> AxHost::dispatch() const {
    return m_object.query<IDispatch>(IID_IDispatch);
}

ComPtr<IUnknown> AxHost::control() const {
    return m_object.query<IUnknown>(IID_IUnknown);
}

void AxHost::setRect(const RECT& rect) {
    // Remembered even while no in-place interface is held, because GetWindowContext reports this
    // rectangle to the control.
    m_rect = rect;
    if (m_inPlace) {
        // Position and clip are the same rectangle: with {0, 0, 800, 600} the control fills that
        // area and nothing of it is cut off.
        m_inPlace->SetObjectRects(&m_rect, &m_rect);
    }
}

// Deactivation comes before closing, and clearing the site makes the control release its reference
// to this host. Both pointers end up empty, so a second call does nothing.
void AxHost::close() {
    if (m_inPlace) {
        m_inPlace->InPlaceDeactivate();
        m_inPlace.reset();
    }
    if (m_object) {
        m_object->Close(OLECLOSE_NOSAVE);
        m_object->SetClientSite(nullptr);
        m_object.reset();
    }
}

void* AxHost::interfaceFor(REFIID iid) {
    // Several bases derive from IUnknown and IOleWindow, so each request is tied to one fixed
    // base; the cast also selects the matching vtable.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite) {
        return static_cast<IOleClientSite*>(this);
    }
    if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite) {
        return static_cast<IOleInPlaceSite*>(this);
    }
    if (iid == IID_IOleInPlaceUIWindow || iid == IID_IOleInPlaceFrame) {
        return static_cast<IOleInPlaceFrame*>(this);
    }
    return nullptr;
}

HRESULT STDMETHODCALLTYPE AxHost::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    if (moniker != nullptr) {
        *moniker = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE AxHost::GetContainer(IOleContainer** container) {
    if (container != nullptr) {
        *container = nullptr;
    }
    return E_NOINTERFACE;
}

HRESULT STDMETHODCALLTYPE AxHost::GetWindow(HWND* window) {
    if (window == nullptr) {
        return E_POINTER;
    }
    *window = m_parent;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE AxHost::GetWindowContext(IOleInPlaceFrame** frame,
                                                   IOleInPlaceUIWindow** document, LPRECT position,
                                                   LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
    if (frame == nullptr || document == nullptr || position == nullptr || clip == nullptr ||
        info == nullptr) {
        return E_POINTER;
    }
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The frame pointer handed out is a counted reference, which the control releases.
    AddRef();
    *document = nullptr;
    *position = m_rect;
    *clip = m_rect;
    info->fMDIApp = FALSE;
    // The frame is the top-level window above the parent, which differs from m_parent when that is
    // itself a child window.
    info->hwndFrame = GetAncestor(m_parent, GA_ROOT);
    info->haccel = nullptr;
    info->cAccelEntries = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE AxHost::OnPosRectChange(LPCRECT position) {
    if (position == nullptr) {
        return E_POINTER;
    }
    // A control's request for a new rectangle takes effect only when the container answers with
    // SetObjectRects, which setRect does.
    setRect(*position);
    return S_OK;
}

}  // namespace mirvox
