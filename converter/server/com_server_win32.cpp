#include "converter/server/com_server_win32.h"

#include <new>

#include "converter/server/edrawings_intf_win32.h"

namespace mirvox {

namespace {

LONG gServerLocks = 0;

}  // namespace

void lockServer() {
    InterlockedIncrement(&gServerLocks);
}

void unlockServer() {
    if (InterlockedDecrement(&gServerLocks) == 0) {
        PostQuitMessage(0);
    }
}

void* TClassFactory::interfaceFor(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        return static_cast<IClassFactory*>(this);
    }
    return nullptr;
}

HRESULT STDMETHODCALLTYPE TClassFactory::CreateInstance(IUnknown* outer, REFIID iid,
                                                        void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    auto* created = new (std::nothrow) TeDrawings2021X64Intf(m_form);
    if (created == nullptr) {
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = created->QueryInterface(iid, object);
    created->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE TClassFactory::LockServer(BOOL lock) {
    if (lock) {
        lockServer();
    } else {
        unlockServer();
    }
    return S_OK;
}

}  // namespace mirvox
