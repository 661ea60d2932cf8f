/*
 * Keeps the event sinks of a control and calls them, as a COM connection point. Advise stores a
 * sink under a new cookie, fire calls each stored sink through IDispatch, and Unadvise removes the
 * one with the given cookie.
 */
#include "converter/tests/substitute/event_point_win32.h"

#include <algorithm>

#include "converter/com/edrawings_api.h"

namespace mirvox::substitute {

void EventPoint::fire(DISPID member, const std::vector<Variant>& args) {
    // DISPPARAMS holds arguments last to first, so {a, b} is passed as {b, a}. The copies are
    // shallow and own nothing; `args` keeps their contents alive during the calls.
    std::vector<VARIANT> reversed;
    for (auto it = args.rbegin(); it != args.rend(); ++it) {
        reversed.push_back(*it->get());
    }
    // A sink may disconnect while it handles the event.
    const auto connections = m_connections;
    for (const auto& connection : connections) {
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        // The result is ignored, so a sink that fails does not keep the event from the next one.
        connection.sink->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                nullptr, nullptr, nullptr);
    }
}

void* EventPoint::interfaceFor(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        return static_cast<IConnectionPoint*>(this);
    }
    return nullptr;
}

HRESULT STDMETHODCALLTYPE EventPoint::GetConnectionInterface(IID* iid) {
    if (iid == nullptr) {
        return E_POINTER;
    }
    *iid = kViewControlEventsIid;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE
EventPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (container == nullptr) {
        return E_POINTER;
    }
    *container = &m_container;
    // A COM out pointer carries a reference that the caller releases.
    m_container.AddRef();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE EventPoint::Advise(IUnknown* sink, DWORD* cookie) {
    if (sink == nullptr || cookie == nullptr) {
        return E_POINTER;
    }
    ComPtr<IDispatch> dispatch;
    // A sink that does not know the events interface is accepted through plain IDispatch, since
    // events are delivered by Invoke either way.
    if (FAILED(sink->QueryInterface(kViewControlEventsIid, dispatch.putVoid())) &&
        FAILED(sink->QueryInterface(IID_IDispatch, dispatch.putVoid()))) {
        return CONNECT_E_CANNOTCONNECT;
    }
    *cookie = m_nextCookie++;
    m_connections.push_back({*cookie, dispatch});
    return S_OK;
}

HRESULT STDMETHODCALLTYPE EventPoint::Unadvise(DWORD cookie) {
    const auto found = std::find_if(m_connections.begin(), m_connections.end(),
                                    [cookie](const Connection& c) { return c.cookie == cookie; });
    if (found == m_connections.end()) {
        return CONNECT_E_NOCONNECTION;
    }
    m_connections.erase(found);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE EventPoint::EnumConnections(IEnumConnections** connections) {
    // The out pointer is cleared although the call fails, so the caller is not left with a stale
    // one.
    if (connections != nullptr) {
        *connections = nullptr;
    }
    return E_NOTIMPL;
}

}  // namespace mirvox::substitute
