// A GET over WinHTTP as every transfer of the program makes it: no proxy, redirects never
// followed, the limits' timeouts, and certificates verified except for the dashboard's origin.
// windows.h comes first: the other Windows headers rely on it.
#pragma once

#include <windows.h>

#include <winhttp.h>

#include <functional>
#include <optional>
#include <string>

#include "core/files/http_download.h"
#include "core/origin/dashboard_origin.h"

namespace kavrin::winhttp {

// Owns a WinHTTP handle.
class Handle {
public:
    explicit Handle(HINTERNET handle = nullptr) : m_handle(handle) {}
    ~Handle() {
        if (m_handle) {
            WinHttpCloseHandle(m_handle);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    Handle(Handle&& other) noexcept : m_handle(other.m_handle) { other.m_handle = nullptr; }
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            if (m_handle) {
                WinHttpCloseHandle(m_handle);
            }
            m_handle = other.m_handle;
            other.m_handle = nullptr;
        }
        return *this;
    }
    HINTERNET get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    HINTERNET m_handle;
};

// A request opened and set up, not yet sent. The handles close in reverse order.
struct GetRequest {
    Handle session;
    Handle connection;
    Handle request;
};

// Opens a GET of `url` (http or https). On failure returns nothing and sets `error` to the
// message (an invalid address, or the system's text).
std::optional<GetRequest> openGet(const std::string& url, const DownloadLimits& limits,
                                  const std::optional<Origin>& dashboard, std::string& error);

// Sends the request with the extra header lines ("Name: value\r\n" each, or empty) and waits for
// the answer's headers. Returns the status, or 0 with `error` set.
DWORD sendAndReceive(const GetRequest& get, const std::wstring& headers,
                     const DownloadLimits& limits, std::string& error);

// Reads the answer's body in pieces into `onData`, which returns false to stop reading. Returns
// the empty text when the body was read or `onData` stopped, else the failure (a stall, or the
// system's text); `received` counts the bytes handed on.
std::string readBody(HINTERNET request, const DownloadLimits& limits,
                     const std::function<bool(const char* data, DWORD size)>& onData,
                     long long& received);

// The system's text for an error code, WinHTTP's own codes included, with the code.
std::string errorText(DWORD code);

// A header of the answer as text (empty when it is absent).
std::wstring headerText(HINTERNET request, DWORD what);
std::string headerUtf8(HINTERNET request, DWORD what);

// The first line of the answer: "HTTP/1.1 404 Not Found".
std::string statusLineOf(HINTERNET request, DWORD status);

// The announced body length, or -1.
long long contentLengthOf(HINTERNET request);

// A wait that ran out: WinHTTP's own code, or the socket's as some implementations pass it on.
bool isTimeout(DWORD error);

}  // namespace kavrin::winhttp
