// EventPoint: the connection point of the substitute control's event interface.
#pragma once

#include <windows.h>

#include <ocidl.h>
#include <olectl.h>

#include <vector>

#include "converter/com/com_object.h"
#include "converter/com/com_ptr.h"
#include "converter/com/variant.h"

namespace mirvox::substitute {

class EventPoint final : public ComObject<ObjectLifetime::Counted, EventPoint, IConnectionPoint> {
public:
    explicit EventPoint(IConnectionPointContainer& container) : m_container(container) {}

    // Calls `member` on every connected sink with `args` in declaration order.
    void fire(DISPID member, const std::vector<Variant>& args);

    HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
    HRESULT STDMETHODCALLTYPE
    GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
    HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override;

private:
    friend ComObject;
    ~EventPoint() = default;
    void* interfaceFor(REFIID iid);

    struct Connection {
        DWORD cookie;
        ComPtr<IDispatch> sink;
    };

    IConnectionPointContainer& m_container;
    std::vector<Connection> m_connections;
    DWORD m_nextCookie = 1;
};

}  // namespace mirvox::substitute
