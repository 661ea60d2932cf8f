// Transfers with WinHTTP.
// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include <winhttp.h>

#include <memory>
#include <vector>

#include "core/files/http_download.h"
#include "core/origin/dashboard_origin.h"
#include "core/text/text_codec.h"

namespace kavrin {

namespace {

// Owns a WinHTTP handle.
class Internet {
public:
    explicit Internet(HINTERNET handle = nullptr) : m_handle(handle) {}
    ~Internet() {
        if (m_handle) {
            WinHttpCloseHandle(m_handle);
        }
    }
    Internet(const Internet&) = delete;
    Internet& operator=(const Internet&) = delete;
    HINTERNET get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

private:
    HINTERNET m_handle;
};

// Owns the file being written.
class OutputFile {
public:
    explicit OutputFile(const std::filesystem::path& path)
        : m_handle(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~OutputFile() {
        if (isOpen()) {
            CloseHandle(m_handle);
        }
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    bool isOpen() const { return m_handle != INVALID_HANDLE_VALUE; }

    bool write(const char* data, DWORD size) {
        while (size > 0) {
            DWORD written = 0;
            if (!WriteFile(m_handle, data, size, &written, nullptr)) {
                return false;
            }
            data += written;
            size -= written;
        }
        return true;
    }

    // Flushes to disk and closes; returns 0 or the error code of the failure.
    DWORD finish() {
        DWORD error = FlushFileBuffers(m_handle) ? 0 : GetLastError();
        if (!CloseHandle(m_handle) && error == 0) {
            error = GetLastError();
        }
        m_handle = INVALID_HANDLE_VALUE;
        return error;
    }

private:
    HANDLE m_handle;
};

struct LocalText {
    void operator()(wchar_t* text) const { LocalFree(text); }
};

// The system's text for an error code, WinHTTP's own codes included.
std::string errorText(DWORD code) {
    wchar_t* raw = nullptr;
    const DWORD flags =
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
        FORMAT_MESSAGE_FROM_SYSTEM |
        (code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST ? FORMAT_MESSAGE_FROM_HMODULE
                                                                  : 0);
    const DWORD length = FormatMessageW(flags, GetModuleHandleW(L"winhttp.dll"), code, 0,
                                        reinterpret_cast<wchar_t*>(&raw), 0, nullptr);
    std::unique_ptr<wchar_t, LocalText> owned(raw);
    std::string text = length > 0 ? utf16ToUtf8(std::wstring(raw, length).c_str()) : std::string();
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                             text.back() == '.')) {
        text.pop_back();
    }
    if (text.empty()) {
        text = "WinHTTP 错误";
    }
    return text + " (" + std::to_string(code) + ")";
}

TransferOutcome network(std::string text) {
    return {TransferOutcome::Kind::Network, std::move(text)};
}

TransferOutcome fileFailure(const std::string& what, DWORD code) {
    return {TransferOutcome::Kind::File, what + errorText(code)};
}

std::wstring queryText(HINTERNET request, DWORD what) {
    DWORD size = 0;
    WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                        WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) {
        return {};
    }
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return {};
    }
    text.resize(size / sizeof(wchar_t));
    return text;
}

// The first line of the raw response headers: "HTTP/1.1 404 Not Found".
std::string statusLineOf(HINTERNET request, DWORD status) {
    std::wstring raw = queryText(request, WINHTTP_QUERY_RAW_HEADERS_CRLF);
    raw = raw.substr(0, raw.find_first_of(L"\r\n"));
    return raw.empty() ? "HTTP " + std::to_string(status) : utf16ToUtf8(raw.c_str());
}

// The announced body length, or -1.
long long contentLengthOf(HINTERNET request) {
    const std::wstring text = queryText(request, WINHTTP_QUERY_CONTENT_LENGTH);
    try {
        return text.empty() ? -1 : std::stoll(text);
    } catch (...) {
        return -1;
    }
}

// A wait that ran out: WinHTTP's own code, or the socket's as some implementations pass it on.
bool isTimeout(DWORD error) {
    return error == ERROR_WINHTTP_TIMEOUT || error == WSAETIMEDOUT;
}

bool isSuccess(DWORD status) {
    return status >= 200 && status < 300;
}

}  // namespace

TransferOutcome transferToFile(const std::string& url, const std::filesystem::path& path,
                               const DownloadLimits& limits, const std::optional<Origin>& dashboard,
                               const Validators& validators, TransferWatch* watch) {
    const std::wstring wideUrl = utf8ToWide(url);
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(wideUrl.c_str(), 0, 0, &parts) ||
        (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
        return network("地址“" + url + "”无效");
    }
    const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
    std::wstring object = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                          std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    object = object.substr(0, object.find(L'#'));
    if (object.empty()) {
        object = L"/";
    }
    const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

    Internet session(WinHttpOpen(L"HXKavrin", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                 WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) {
        return network(errorText(GetLastError()));
    }
    const int connectMs = static_cast<int>(limits.connectTimeout.count());
    const int stallMs = static_cast<int>(limits.stallTimeout.count());
    WinHttpSetTimeouts(session.get(), connectMs, connectMs, stallMs, stallMs);
    Internet connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
    if (!connection) {
        return network(errorText(GetLastError()));
    }
    Internet request(WinHttpOpenRequest(connection.get(), L"GET", object.c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                        secure ? WINHTTP_FLAG_SECURE : 0));
    if (!request) {
        return network(errorText(GetLastError()));
    }
    DWORD headersTimeout = static_cast<DWORD>(stallMs);
    WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headersTimeout,
                     sizeof headersTimeout);
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
    DWORD disabled = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled);
    if (secure && dashboard && dashboard->scheme == "https" && dashboard->port == parts.nPort &&
        isOriginHost(dashboard, utf16ToUtf8(host.c_str()))) {
        // The dashboard server may use a certificate of its own, as in the browser windows.
        DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA | SECURITY_FLAG_IGNORE_CERT_DATE_INVALID |
                      SECURITY_FLAG_IGNORE_CERT_CN_INVALID | SECURITY_FLAG_IGNORE_CERT_WRONG_USAGE;
        WinHttpSetOption(request.get(), WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags);
    }

    // A conditional request asks with the cached copy's validators.
    std::wstring conditions;
    if (!validators.etag.empty()) {
        conditions += L"If-None-Match: " + utf8ToWide(validators.etag) + L"\r\n";
    }
    if (!validators.lastModified.empty()) {
        conditions += L"If-Modified-Since: " + utf8ToWide(validators.lastModified) + L"\r\n";
    }
    if (!WinHttpSendRequest(
            request.get(), conditions.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : conditions.c_str(),
            conditions.empty() ? 0 : static_cast<DWORD>(-1L), WINHTTP_NO_REQUEST_DATA, 0, 0, 0)) {
        const DWORD error = GetLastError();
        return network(isTimeout(error) ? connectTimeoutMessage(limits) : errorText(error));
    }
    if (!WinHttpReceiveResponse(request.get(), nullptr)) {
        const DWORD error = GetLastError();
        return network(isTimeout(error) ? stallMessage(limits) : errorText(error));
    }
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size,
                             WINHTTP_NO_HEADER_INDEX)) {
        return network(errorText(GetLastError()));
    }
    ResponseFacts facts;
    facts.etag = utf16ToUtf8(queryText(request.get(), WINHTTP_QUERY_ETAG).c_str());
    facts.lastModified = utf16ToUtf8(queryText(request.get(), WINHTTP_QUERY_LAST_MODIFIED).c_str());
    facts.cacheControl = utf16ToUtf8(queryText(request.get(), WINHTTP_QUERY_CACHE_CONTROL).c_str());
    if (status == 304 && !validators.empty()) {
        return {TransferOutcome::Kind::NotModified, statusLineOf(request.get(), status), facts};
    }
    if (!isSuccess(status)) {
        return {TransferOutcome::Kind::HttpStatus, statusLineOf(request.get(), status)};
    }
    const long long announced = contentLengthOf(request.get());
    facts.length = announced;
    if (watch) {
        if (std::string stop = watch->onHeaders(facts); !stop.empty()) {
            return {TransferOutcome::Kind::Stopped, std::move(stop), facts};
        }
    }

    OutputFile file(path);
    if (!file.isOpen()) {
        return fileFailure("无法创建缓存文件：", GetLastError());
    }
    std::vector<char> buffer(256 * 1024);
    long long received = 0;
    for (;;) {
        DWORD read = 0;
        if (!WinHttpReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()),
                             &read)) {
            const DWORD error = GetLastError();
            return network(isTimeout(error) ? stallMessage(limits) : errorText(error));
        }
        if (read == 0) {
            break;
        }
        if (!file.write(buffer.data(), read)) {
            return fileFailure("写入缓存文件失败：", GetLastError());
        }
        received += read;
        if (watch) {
            if (std::string stop = watch->onProgress(received); !stop.empty()) {
                return {TransferOutcome::Kind::Stopped, std::move(stop), facts};
            }
        }
    }
    if (announced >= 0 && received != announced) {
        return network("连接在文档传完之前断开（收到 " + std::to_string(received) + " / " +
                       std::to_string(announced) + " 字节）");
    }
    if (const DWORD error = file.finish(); error != 0) {
        return fileFailure("写入缓存文件失败：", error);
    }
    return {TransferOutcome::Kind::Complete, {}, facts};
}

}  // namespace kavrin
