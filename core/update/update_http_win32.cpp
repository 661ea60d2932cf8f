// The updater's GET with WinHTTP.
#include <vector>

#include "core/files/winhttp_request.h"
#include "core/text/text_codec.h"
#include "core/update/update_error.h"
#include "core/update/update_http.h"

namespace kavrin::update {

// Sends the request and reads the headers first, so the answer is filled in before the sink sees
// the first piece.
HttpAnswer httpGet(const std::string& url, const std::vector<std::string>& headers,
                   const BodySink& sink, const DownloadLimits& limits,
                   const std::optional<Origin>& dashboard) {
    std::string error;
    const auto get = winhttp::openGet(url, limits, dashboard, error);
    if (!get) {
        throw UpdateError(kNetworkFailurePrefix + error);
    }
    std::wstring lines;
    // WinHTTP takes the extra headers as one wide string, separated by CRLF.
    for (const auto& header : headers) {
        lines += utf8ToWide(header) + L"\r\n";
    }
    HttpAnswer answer;
    // Status 0 stands for a request that failed, with the reason in `error`; an HTTP error status
    // is an answer and is returned to the caller.
    answer.status = static_cast<long>(winhttp::sendAndReceive(*get, lines, limits, error));
    if (answer.status == 0) {
        throw UpdateError(kNetworkFailurePrefix + error);
    }
    HINTERNET request = get->request.get();
    answer.etag = winhttp::headerUtf8(request, WINHTTP_QUERY_ETAG);
    answer.lastModified = winhttp::headerUtf8(request, WINHTTP_QUERY_LAST_MODIFIED);
    answer.contentRange = winhttp::headerUtf8(request, WINHTTP_QUERY_CONTENT_RANGE);
    if (answer.status < 200 || answer.status >= 300) {
        return answer;  // the body is dropped
    }
    const long long announced = winhttp::contentLengthOf(request);
    long long received = 0;
    bool ended = false;
    const std::string failure = winhttp::readBody(
        request, limits,
        [&](const char* data, DWORD size) {
            ended = !sink(answer, data, size);
            return !ended;
        },
        received);
    if (!failure.empty()) {
        throw UpdateError(kNetworkFailurePrefix + failure);
    }
    // Tested before the length, because a transfer the sink ended is short as well and would be
    // reported as a lost connection.
    if (ended) {
        throw UpdateError("下载已中止");
    }
    // With 5000 bytes announced and 3200 received the transfer counts as failed, though the sink
    // keeps what it took, so a package can be resumed at 3200. A negative length leaves nothing to
    // compare.
    if (announced >= 0 && received != announced) {
        throw UpdateError(std::string(kNetworkFailurePrefix) + "连接在传完之前断开（收到 " +
                          std::to_string(received) + " / " + std::to_string(announced) + " 字节）");
    }
    return answer;
}

}  // namespace kavrin::update
