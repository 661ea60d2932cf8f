// The process side of the COM local server: what keeps the process alive, and the class factory
// of eDrawings2021X64Intf.
#pragma once

#include <windows.h>

#include <objbase.h>

#include "converter/com/com_object.h"
#include "converter/logic/main_form.h"

namespace mirvox {

// Every live object and every LockServer(TRUE) holds the process; when the last one goes, the
// process posts itself the quit message.
void lockServer();
void unlockServer();

class TClassFactory final : public TComObject<TLifetime::Counted, TClassFactory, IClassFactory> {
public:
    explicit TClassFactory(TMainForm& form) : m_form(form) {}

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    friend TComObject;
    ~TClassFactory() = default;
    void* interfaceFor(REFIID iid);

    TMainForm& m_form;
};

}  // namespace mirvox
