/*
 * Creates automation objects for COM and counts what keeps the process running. Objects and client
 * locks share one counter, and its return to zero ends the message loop.
 */
#include "converter/server/com_server_win32.h"

#include <new>

#include "converter/server/automation_object_win32.h"

namespace mirvox {

namespace {

LONG gServerLocks = 0;

}  // namespace

void lockServer() {
    InterlockedIncrement(&gServerLocks);
}

void unlockServer() {
    if (InterlockedDecrement(&gServerLocks) == 0) {
        // The quit message goes to the calling thread's queue, so the last unlock must happen on
        // the thread that runs the message loop.
        PostQuitMessage(0);
    }
}

void* ClassFactory::interfaceFor(REFIID iid) {
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        return static_cast<IClassFactory*>(this);
    }
    return nullptr;
}

HRESULT STDMETHODCALLTYPE ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    if (outer != nullptr) {
        return CLASS_E_NOAGGREGATION;
    }
    auto* created = new (std::nothrow) AutomationObject(m_window);
    if (created == nullptr) {
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = created->QueryInterface(iid, object);
    // Gives up the creation reference. After a successful query the client's reference remains;
    // after a refused interface this destroys the object.
    created->Release();
    return hr;
}

HRESULT STDMETHODCALLTYPE ClassFactory::LockServer(BOOL lock) {
    if (lock) {
        lockServer();
    } else {
        unlockServer();
    }
    return S_OK;
}

}  // namespace mirvox
