// The DLL of the substitute viewer control: class object and self-registration under the real
// control's CLSID (only ever done inside the test Wine prefix).
#include <windows.h>

#include <objbase.h>

#include <new>
#include <string>

#include "converter/com/com_object.h"
#include "converter/com/edrawings_api.h"
#include "converter/tests/substitute/substitute_module.h"
#include "converter/tests/substitute/viewer_substitute_win32.h"

namespace mirvox::substitute {

namespace {

HINSTANCE gModule = nullptr;

constexpr const wchar_t* kClsidKey = L"CLSID\\{22945A69-1191-4DCF-9E6F-409BDE94D101}";

// The factory is a static object of the DLL, which stays loaded.
class ClassFactory final : public ComObject<ObjectLifetime::Module, ClassFactory, IClassFactory> {
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        *object = nullptr;
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        auto* control = new (std::nothrow) ViewerSubstitute();
        if (control == nullptr) {
            return E_OUTOFMEMORY;
        }
        const HRESULT hr = control->QueryInterface(iid, object);
        control->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    friend ComObject;
    void* interfaceFor(REFIID iid) {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            return static_cast<IClassFactory*>(this);
        }
        return nullptr;
    }
};

ClassFactory gFactory;

LSTATUS writeValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    HKEY handle = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE,
                                     nullptr, &handle, nullptr);
    if (status == ERROR_SUCCESS) {
        status =
            RegSetValueExW(handle, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(handle);
    }
    return status;
}

}  // namespace

HINSTANCE moduleInstance() {
    return gModule;
}

}  // namespace mirvox::substitute

using namespace mirvox::substitute;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        gModule = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    if (clsid != mirvox::kViewControlClsid) {
        return CLASS_E_CLASSNOTAVAILABLE;
    }
    return gFactory.QueryInterface(iid, object);
}

STDAPI DllCanUnloadNow() {
    return S_FALSE;
}

STDAPI DllRegisterServer() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(gModule, path, MAX_PATH);
    if (length == 0 || length == MAX_PATH) {
        return E_FAIL;
    }
    const std::wstring key = kClsidKey;
    LSTATUS status = writeValue(key, nullptr, L"eDrawings viewer control (test substitute)");
    if (status == ERROR_SUCCESS) {
        status = writeValue(key + L"\\InprocServer32", nullptr, path);
    }
    if (status == ERROR_SUCCESS) {
        status = writeValue(key + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
    }
    return HRESULT_FROM_WIN32(status);
}

STDAPI DllUnregisterServer() {
    const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, kClsidKey);
    return status == ERROR_FILE_NOT_FOUND ? S_OK : HRESULT_FROM_WIN32(status);
}
