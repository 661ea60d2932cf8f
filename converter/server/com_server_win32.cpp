#include "com_server_win32.h"

#include <new>

#include "edrawings_intf_win32.h"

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

HRESULT STDMETHODCALLTYPE TClassFactory::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TClassFactory::AddRef() {
    return InterlockedIncrement(&m_refs);
}

ULONG STDMETHODCALLTYPE TClassFactory::Release() {
    const LONG refs = InterlockedDecrement(&m_refs);
    if (refs == 0) {
        delete this;
    }
    return refs;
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
