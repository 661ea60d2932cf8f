#include "converter/tests/substitute/substitute_markup_win32.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "converter/com/bstr.h"
#include "converter/com/edrawings_api.h"
#include "converter/com/error_info.h"
#include "converter/tests/substitute/substitute_script.h"

namespace mirvox::substitute {

namespace {

struct SubstituteMarkup {
    const void* const* vtable;
    LONG refs;
};

HRESULT STDMETHODCALLTYPE queryInterface(SubstituteMarkup* self, REFIID iid, void** object) {
    if (object == nullptr) {
        return E_POINTER;
    }
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kMarkupControlIid) {
        *object = self;
        InterlockedIncrement(&self->refs);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE addRef(SubstituteMarkup* self) {
    return InterlockedIncrement(&self->refs);
}

ULONG STDMETHODCALLTYPE release(SubstituteMarkup* self) {
    const LONG refs = InterlockedDecrement(&self->refs);
    if (refs == 0) {
        delete self;
    }
    return refs;
}

HRESULT STDMETHODCALLTYPE getTypeInfoCount(SubstituteMarkup*, UINT* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE notImplemented(SubstituteMarkup*) {
    return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE saveMarkup(SubstituteMarkup*, BSTR fileName, VARIANT_BOOL flag) {
    const std::wstring document = Bstr::wideOf(fileName);
    const std::string documentText = Bstr::utf8Of(fileName);
    switch (readScript(document).markupSave) {
        case MarkupSave::Fail:
            setErrorInfo(kMarkupControlIid, L"EModelViewMarkup",
                         "the substitute refuses to save the markup of " + documentText);
            return E_FAIL;
        case MarkupSave::FailSilent:
            SetErrorInfo(0, nullptr);
            return E_ACCESSDENIED;
        case MarkupSave::Write:
            break;
    }
    const std::wstring markupFile = document + L".All Reviews.markup";
    HANDLE file = CreateFileW(markupFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const HRESULT hr = HRESULT_FROM_WIN32(GetLastError());
        setErrorInfo(kMarkupControlIid, L"EModelViewMarkup",
                     "a markup file is in the way: " + systemErrorText(hr));
        return hr;
    }
    const std::string content = "substitute markup of " + documentText + "\n";
    DWORD written = 0;
    WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
    CloseHandle(file);
    appendJournal(document,
                  "markup-save " + documentText + " flag=" + (flag != VARIANT_FALSE ? "1" : "0"));
    return S_OK;
}

using Slot = void (*)();

template <class Function>
const void* slot(Function function) {
    return reinterpret_cast<const void*>(reinterpret_cast<Slot>(function));
}

const std::array<const void*, kMarkupSaveVtableIndex + 1> kVtable = {
    slot(&queryInterface),   slot(&addRef),         slot(&release),
    slot(&getTypeInfoCount), slot(&notImplemented), slot(&notImplemented),  // GetTypeInfo ...
    slot(&notImplemented),                                                  // Invoke
    slot(&notImplemented),   slot(&notImplemented), slot(&notImplemented),
    slot(&notImplemented),   slot(&notImplemented), slot(&notImplemented),
    slot(&saveMarkup),  // index 13
};

}  // namespace

IDispatch* createSubstituteMarkup() {
    auto* markup = new SubstituteMarkup{kVtable.data(), 1};
    return reinterpret_cast<IDispatch*>(markup);
}

}  // namespace mirvox::substitute
