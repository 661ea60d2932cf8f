// Rich error information (IErrorInfo) and the system's text for an error code.
#pragma once

#include <windows.h>

#include <string>

namespace mirvox {

// The system's message for `code`, without trailing line breaks; "error 0x........" when the
// system has none.
std::string systemErrorText(HRESULT code);

// Leaves `description` as the thread's error information, with `source` and `iid`.
void setErrorInfo(REFIID iid, const std::wstring& source, const std::string& description);

// The description that a failed call left as the thread's error information (which it takes),
// or the system's text for `code` when it left none.
std::string takeErrorDescription(HRESULT code);

}  // namespace mirvox
