// The process side of the COM local server: what keeps the process alive, and the class factory
// of eDrawings2021X64Intf.
#pragma once

#include <windows.h>

#include <objbase.h>

#include "converter/com/com_object.h"
#include "converter/logic/conversion_window.h"

namespace mirvox {

// Every live object and every LockServer(TRUE) holds the process; when the last one goes, the
// process posts itself the quit message.
void lockServer();
void unlockServer();

class ClassFactory final : public ComObject<ObjectLifetime::Counted, ClassFactory, IClassFactory> {
public:
    explicit ClassFactory(ConversionWindow& window) : m_window(window) {}

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    friend ComObject;
    ~ClassFactory() = default;
    void* interfaceFor(REFIID iid);

    ConversionWindow& m_window;
};

}  // namespace mirvox
