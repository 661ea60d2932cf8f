// Transfers with WinHTTP.
#include <vector>

#include "core/files/winhttp_request.h"
#include "core/text/text_codec.h"

namespace kavrin {

namespace {

// Owns the file being written.
class OutputFile {
public:
    // CREATE_NEW fails when the file already exists. The share mode of 0 keeps others from opening
    // it until the handle is closed.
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
        // An error from the flush takes precedence over one from closing. The handle is then
        // marked invalid so that the destructor does not close it a second time.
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

TransferOutcome network(std::string text) {
    return {TransferOutcome::Kind::Network, std::move(text)};
}

TransferOutcome fileFailure(const std::string& what, DWORD code) {
    return {TransferOutcome::Kind::File, what + winhttp::errorText(code)};
}

bool isSuccess(DWORD status) {
    return status >= 200 && status < 300;
}

}  // namespace

// Status and headers are judged before the file is created, so a refused, unchanged or unwanted
// document never touches the disk. On later failures the OutputFile closes its handle on return,
// before the caller removes the partial file.
TransferOutcome transferToFile(const std::string& url, const std::filesystem::path& path,
                               const DownloadLimits& limits, const std::optional<Origin>& dashboard,
                               const Validators& validators, TransferWatch* watch) {
    std::string error;
    const auto get = winhttp::openGet(url, limits, dashboard, error);
    if (!get) {
        return network(error);
    }
    HINTERNET request = get->request.get();
    // A conditional request asks with the cached copy's validators.
    std::wstring conditions;
    // Each condition is a complete header line with its own line end. With both validators empty
    // the string stays empty and the request is an ordinary GET.
    if (!validators.etag.empty()) {
        conditions += L"If-None-Match: " + utf8ToWide(validators.etag) + L"\r\n";
    }
    if (!validators.lastModified.empty()) {
        conditions += L"If-Modified-Since: " + utf8ToWide(validators.lastModified) + L"\r\n";
    }
    const DWORD status = winhttp::sendAndReceive(*get, conditions, limits, error);
    if (status == 0) {
        return network(error);
    }
    ResponseFacts facts;
    facts.etag = winhttp::headerUtf8(request, WINHTTP_QUERY_ETAG);
    facts.lastModified = winhttp::headerUtf8(request, WINHTTP_QUERY_LAST_MODIFIED);
    facts.cacheControl = winhttp::headerUtf8(request, WINHTTP_QUERY_CACHE_CONTROL);
    // Without validators a 304 is not an expected answer and ends as HttpStatus below.
    if (status == 304 && !validators.empty()) {
        return {TransferOutcome::Kind::NotModified, winhttp::statusLineOf(request, status), facts};
    }
    if (!isSuccess(status)) {
        return {TransferOutcome::Kind::HttpStatus, winhttp::statusLineOf(request, status)};
    }
    const long long announced = winhttp::contentLengthOf(request);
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
    long long received = 0;
    DWORD writeFailure = 0;
    std::string stopped;
    // The callback returns false to end the reading and leaves the reason in writeFailure or
    // stopped, which are looked at afterwards.
    const std::string failure = winhttp::readBody(
        request, limits,
        [&](const char* data, DWORD size) {
            if (!file.write(data, size)) {
                // Saved at once, because later system calls may overwrite the thread's last error.
                writeFailure = GetLastError();
                return false;
            }
            // Without a watch the text is empty, which means carry on.
            stopped = watch ? watch->onProgress(received) : std::string();
            return stopped.empty();
        },
        received);
    if (!failure.empty()) {
        return network(failure);
    }
    if (writeFailure != 0) {
        return fileFailure("写入缓存文件失败：", writeFailure);
    }
    if (!stopped.empty()) {
        return {TransferOutcome::Kind::Stopped, std::move(stopped), facts};
    }
    // Catches a connection closed early: 600 bytes received of 1000 announced is a network
    // failure, not a complete document. A negative length means none was announced, so there is
    // nothing to compare. The test follows the stop check because a stopped transfer is usually
    // short as well.
    if (announced >= 0 && received != announced) {
        return network("连接在文档传完之前断开（收到 " + std::to_string(received) + " / " +
                       std::to_string(announced) + " 字节）");
    }
    // The file must be flushed and closed before Complete is returned: while this unshared handle
    // is open, the caller could not rename the file.
    if (const DWORD code = file.finish(); code != 0) {
        return fileFailure("写入缓存文件失败：", code);
    }
    return {TransferOutcome::Kind::Complete, {}, facts};
}

}  // namespace kavrin
