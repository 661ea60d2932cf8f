// The process side of the COM local server: what keeps the process alive, and the class factory
// of eDrawings2021X64Intf.
#pragma once

#include <windows.h>

#include <objbase.h>

#include "main_form.h"

namespace mirvox {

// Every live object and every LockServer(TRUE) holds the process; when the last one goes, the
// process posts itself the quit message.
void lockServer();
void unlockServer();

class TClassFactory final : public IClassFactory {
public:
    explicit TClassFactory(TMainForm& form) : m_form(form) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

private:
    ~TClassFactory() = default;

    TMainForm& m_form;
    LONG m_refs = 1;
};

}  // namespace mirvox
