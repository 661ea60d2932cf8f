/*
 * Passes error text through the thread's COM error object: setErrorInfo leaves a description
 * there, and takeErrorDescription fetches one, falling back to systemErrorText when it gets none.
 */
#include <windows.h>

#include <oleauto.h>

#include <cstdio>

#include "converter/com/bstr.h"
#include "converter/com/com_ptr.h"
#include "converter/com/error_info.h"
#include "core/text/text_codec.h"

namespace mirvox {

std::string systemErrorText(HRESULT code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the function stores a pointer to a buffer of its own, hence the cast;
    // IGNORE_INSERTS leaves %1 and the like alone, as no arguments are passed.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text;
    if (length > 0 && buffer != nullptr) {
        text.assign(buffer, length);
    }
    LocalFree(buffer);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
        text.pop_back();
    }
    if (text.empty()) {
        char fallback[32];
        std::snprintf(fallback, sizeof fallback, "error 0x%08lX", static_cast<unsigned long>(code));
        return fallback;
    }
    return kavrin::utf16ToUtf8(text.c_str());
}

void setErrorInfo(REFIID iid, const std::wstring& source, const std::string& description) {
    ComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(create.put()))) {
        return;
    }
    create->SetGUID(iid);
    create->SetSource(const_cast<LPOLESTR>(source.c_str()));
    const std::wstring text = kavrin::utf8ToWide(description);
    create->SetDescription(const_cast<LPOLESTR>(text.c_str()));
    if (auto info = create.query<IErrorInfo>(IID_IErrorInfo)) {
        // SetErrorInfo takes a reference of its own, so info may release its one at the end of the
        // block.
        SetErrorInfo(0, info.get());
    }
}

std::string takeErrorDescription(HRESULT code) {
    ComPtr<IErrorInfo> info;
    // GetErrorInfo gives S_FALSE, a success code, when there is no error object, so only S_OK
    // counts.
    if (GetErrorInfo(0, info.put()) == S_OK && info) {
        Bstr description;
        if (SUCCEEDED(info->GetDescription(description.put())) && !description.wide().empty()) {
            return description.utf8();
        }
    }
    return systemErrorText(code);
}

}  // namespace mirvox
