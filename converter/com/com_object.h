// ComObject: IUnknown for the program's own COM objects. The object names the interface it
// gives for an identifier; the base answers QueryInterface with it and keeps the object's
// lifetime.
//
//   class EventSink final : public ComObject<ObjectLifetime::Counted, EventSink, IDispatch> {
//       friend ComObject;
//       ~EventSink() = default;
//       void* interfaceFor(REFIID iid) {
//           return iid == IID_IUnknown || iid == IID_IDispatch ? static_cast<IDispatch*>(this)
//                                                              : nullptr;
//       }
//       ...
//   };
#pragma once

#include <windows.h>

#include <unknwn.h>

namespace mirvox {

enum class ObjectLifetime {
    // Created with new, holding its creator's reference; the count is kept with interlocked
    // operations and the object deletes itself when the last reference goes.
    Counted,
    // A static object of its module: it lives as long as the module and keeps no count.
    Module,
};

// `Derived` implements every method of `Interfaces` but those of IUnknown, and
//   void* interfaceFor(REFIID iid);
// which gives its interface for `iid` (cast from `this`), or nullptr when it has none.
template <ObjectLifetime Lifetime, class Derived, class... Interfaces>
class ComObject : public Interfaces... {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = static_cast<Derived*>(this)->interfaceFor(iid);
        if (*object == nullptr) {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() override {
        if constexpr (Lifetime == ObjectLifetime::Module) {
            return 2;
        } else {
            return InterlockedIncrement(&m_refs);
        }
    }

    ULONG STDMETHODCALLTYPE Release() override {
        if constexpr (Lifetime == ObjectLifetime::Module) {
            return 1;
        } else {
            const LONG refs = InterlockedDecrement(&m_refs);
            if (refs == 0) {
                delete static_cast<Derived*>(this);
            }
            return refs;
        }
    }

protected:
    ComObject() = default;
    ~ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

private:
    LONG m_refs = 1;
};

}  // namespace mirvox
