/*
 * Carries out one GET in steps that must run in order: openGet parses the address and sets up the
 * handles, sendAndReceive sends the request and waits for the headers, and readBody pulls the
 * body. The header readers have something to read only after sendAndReceive has succeeded. The
 * session is opened without the asynchronous flag, so these calls block their thread. Failures
 * come back as text, and a wait that ran out gets a wording of its own.
 */
#include "core/files/winhttp_request.h"

#include <memory>
#include <vector>

#include "core/text/text_codec.h"

namespace kavrin::winhttp {

namespace {

// FORMAT_MESSAGE_ALLOCATE_BUFFER takes the text from the local heap, so it must go back through
// LocalFree, not delete.
struct LocalText {
    void operator()(wchar_t* text) const { LocalFree(text); }
};

}  // namespace

std::string errorText(DWORD code) {
    wchar_t* raw = nullptr;
    // The texts of WinHTTP's own codes are in winhttp.dll, so the module is searched just for that
    // range. No insert arguments are passed, so placeholders in a message must be left alone.
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
        FORMAT_MESSAGE_FROM_SYSTEM |
        (code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST ? FORMAT_MESSAGE_FROM_HMODULE
                                                                  : 0);
    // With the allocating flag the function stores a pointer in `raw`, hence the cast of its
    // address. On failure `raw` stays null and the length is 0.
    const DWORD length = FormatMessageW(flags, GetModuleHandleW(L"winhttp.dll"), code, 0,
                                        reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
    std::unique_ptr<wchar_t, LocalText> owned(raw);
    std::string text = length > 0 ? utf16ToUtf8(std::wstring(raw, length).c_str()) : std::string();
    // System messages usually end in a full stop and a line break. "Access is denied.\r\n" for
    // code 5 becomes "Access is denied (5)".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
        text.pop_back();
    }
    if (text.empty()) {
        text = "WinHTTP 错误";
    }
    return text + " (" + std::to_string(code) + ")";
}

std::wstring headerText(HINTERNET request, DWORD what) {
    DWORD size = 0;
    // This call passes no buffer and is expected to fail: it just asks for the size in bytes. An
    // absent header gives a different error and so the empty text.
    WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) {
        return {};
    }
    // The first size includes the terminator, the second does not. For the value "1234" the first
    // is 10 bytes, which makes 6 characters of room; the second is 8 bytes, so the text is cut to
    // 4.
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return {};
    }
    text.resize(size / sizeof(wchar_t));
    return text;
}

std::string headerUtf8(HINTERNET request, DWORD what) {
    return utf16ToUtf8(headerText(request, what).c_str());
}

std::string statusLineOf(HINTERNET request, DWORD status) {
    std::wstring raw = headerText(request, WINHTTP_QUERY_RAW_HEADERS_CRLF);
    // Without a line break the search gives npos and the whole text is kept.
    raw = raw.substr(0, raw.find_first_of(L"\r\n"));
    return raw.empty() ? "HTTP " + std::to_string(status) : utf16ToUtf8(raw.c_str());
}

// A chunked answer normally has no such header, so callers must expect -1. stoll throws on text
// that is no number or is too large, and that gives -1 too.
long long contentLengthOf(HINTERNET request) {
    const std::wstring text = headerText(request, WINHTTP_QUERY_CONTENT_LENGTH);
    try {
        return text.empty() ? -1 : std::stoll(text);
    } catch (...) {
        return -1;
    }
}

bool isTimeout(DWORD error) {
    return error == ERROR_WINHTTP_TIMEOUT || error == WSAETIMEDOUT;
}

std::optional<GetRequest> openGet(const std::string& url, const DownloadLimits& limits,
                                  const std::optional<Origin>& dashboard, std::string& error) {
    const std::wstring wideUrl = utf8ToWide(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    // A length of -1 with a null pointer asks for a pointer into `wideUrl` instead of a copy.
    // These parts are not terminated, so they are read with their lengths, while `wideUrl` still
    // exists.
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
        error = "地址“" + url + "”无效";
        return std::nullopt;
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    // The extra info holds the query and the fragment. The fragment is not sent to a server:
    // "/a?x=1#top" is requested as "/a?x=1".
    std::wstring object = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                          std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    object = object.substr(0, object.find(L'#'));
    if (object.empty()) {
        object = L"/";
    }
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

    GetRequest get;
    get.session = Handle(WinHttpOpen(L"HXKavrin", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
    if (!get.session) {
        error = errorText(GetLastError());
        return std::nullopt;
    }
    const int connectMs = static_cast<int>(limits.connectTimeout.count());
    const int stallMs = static_cast<int>(limits.stallTimeout.count());
    // The order is resolve, connect, send, receive: the connect limit applies to each of the first
    // two, the stall limit to each of the others.
    WinHttpSetTimeouts(get.session.get(), connectMs, connectMs, stallMs, stallMs);
    get.connection = Handle(WinHttpConnect(get.session.get(), host.c_str(), parts.nPort, 0));
    if (!get.connection) {
        error = errorText(GetLastError());
        return std::nullopt;
    }
    get.request = Handle(WinHttpOpenRequest(get.connection.get(), L"GET", object.c_str(), nullptr,
                                            WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                            secure ? WINHTTP_FLAG_SECURE : 0));
    if (!get.request) {
        error = errorText(GetLastError());
        return std::nullopt;
    }
    // The wait for the answer's headers has a timeout option of its own, so the stall limit is set
    // here as well.
    DWORD headersTimeout = static_cast<DWORD>(stallMs);
    WinHttpSetOption(get.request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headersTimeout,
                     sizeof headersTimeout);
    // A 3xx answer reaches the caller as it is, so the certificate exception below stays with the
    // host it was decided for.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(get.request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    DWORD disabled = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(get.request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled);
    // Scheme, host and port must all match. With a dashboard at https on port 8443, the same host
    // on port 443 is still verified in full.
    if (secure && dashboard && dashboard->scheme == "https" && dashboard->port == parts.nPort &&
        isOriginHost(dashboard, utf16ToUtf8(host.c_str()))) {
        // The dashboard server may use a certificate of its own, as in the browser windows.
        DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                      SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
        WinHttpSetOption(get.request.get(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
    }
    return get;
}

DWORD sendAndReceive(const GetRequest& get, const std::wstring& headers,
                     const DownloadLimits& limits, std::string& error) {
    // The length -1 tells WinHTTP to measure the terminated header text itself.
    if (!WinHttpSendRequest(
            get.request.get(), headers.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : headers.c_str(),
            headers.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
        const DWORD code = GetLastError();
        // WinHttpConnect does not yet contact the server; the connection is made while sending, so
        // a timeout here is reported as a connect timeout.
        error = isTimeout(code) ? connectTimeoutMessage(limits) : errorText(code);
        return 0;
    }
    if (!WinHttpReceiveResponse(get.request.get(), nullptr)) {
        const DWORD code = GetLastError();
        error = isTimeout(code) ? stallMessage(limits) : errorText(code);
        return 0;
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    // The number flag delivers the status as a DWORD instead of text. A 404 is returned like a
    // 200, without an error: judging it is left to the caller.
    if (!WinHttpQueryHeaders(
            get.request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
            WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
        error = errorText(GetLastError());
        return 0;
    }
    return status;
}

std::string readBody(HINTERNET request, const DownloadLimits& limits,
                     const std::function<bool(const char* data, DWORD size)>& onData,
                     long long& received) {
    std::vector<char> buffer(256 * 1024);
    received = 0;
    for (;;) {
        DWORD read = 0;
        if (!WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &read)) {
            const DWORD code = GetLastError();
            return isTimeout(code) ? stallMessage(limits) : errorText(code);
        }
        // A successful read of 0 bytes marks the end of the body.
        if (read == 0) {
            return {};
        }
        // Counted before the call, so the piece at which `onData` stops is included. Stopping
        // returns the same empty text as a finished body; a caller that needs the difference must
        // remember it.
        received += read;
        if (!onData(buffer.data(), read)) {
            return {};
        }
    }
}

}  // namespace kavrin::winhttp
