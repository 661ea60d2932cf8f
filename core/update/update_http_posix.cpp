// The updater's GET with libcurl.
#include <chrono>
#include <memory>
#include <mutex>

#include "core/files/curl_transfer.h"
#include "core/update/update_error.h"
#include "core/update/update_http.h"

namespace kavrin::update {

namespace {

using Clock = std::chrono::steady_clock;

// State of one transfer, shared by the three callbacks through their user pointer and read by
// httpGet afterwards. The two flags record why a callback stopped the transfer, which curl's
// result code alone does not tell.
struct Exchange {
    CURL* curl = nullptr;
    const BodySink* sink = nullptr;
    HttpAnswer answer;
    bool sinkEnded = false;
    bool stalled = false;
    std::chrono::milliseconds stallTimeout{0};
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastReceived = 0;
};

// curl calls this once per header line and takes any return but the full length for a failure, so
// headers of no interest return it too.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    const HeaderLine line = readHeaderLine(data, length);
    if (line.statusLine) {
        exchange.answer = HttpAnswer();  // a new answer (after 100 Continue, for one)
    } else if (line.name == "etag") {
        exchange.answer.etag = line.value;
    } else if (line.name == "last-modified") {
        exchange.answer.lastModified = line.value;
    } else if (line.name == "content-range") {
        exchange.answer.contentRange = line.value;
    }
    return length;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    long status = 0;
    // Asked from curl because the answer's own status is still 0 before the first piece, and the
    // sink needs it to choose between appending and truncating.
    openedCurl().easy_getinfo(exchange.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300) {
        return length;  // dropped
    }
    exchange.answer.status = status;
    if (!(*exchange.sink)(exchange.answer, data, length)) {
        // Taking fewer bytes than were given makes curl end the transfer with a write error.
        exchange.sinkEnded = true;
        return 0;
    }
    return length;
}

// curl also calls this while nothing arrives, which is what lets a stall be noticed; a nonzero
// return aborts the transfer.
int onProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto& exchange = *static_cast<Exchange*>(user);
    const auto now = Clock::now();
    curl_off_t connectTime = 0;
    openedCurl().easy_getinfo(exchange.curl, CURLINFO_CONNECT_TIME_T, &connectTime);
    // Until the connection stands the stall clock is kept at now, leaving that phase to the
    // connect timeout. Afterwards only a changed byte count resets it, so a long wait for the
    // first body byte counts as a stall too.
    if (connectTime == 0 || received != exchange.lastReceived) {
        exchange.lastReceived = received;
        exchange.lastActivity = now;
        return 0;
    }
    if (now - exchange.lastActivity >= exchange.stallTimeout) {
        exchange.stalled = true;
        return 1;
    }
    return 0;
}

}  // namespace

HttpAnswer httpGet(const std::string& url, const std::vector<std::string>& headers,
                   const BodySink& sink, const DownloadLimits& limits,
                   const std::optional<Origin>& dashboard) {
    std::string missing;
    const CurlLibrary* libcurl = openCurl(&missing);
    if (!libcurl) {
        throw UpdateError("无法加载网络库：" + missing);
    }
    CurlUrl parsed(libcurl->url());
    CurlEasy curl(libcurl->easy_init());
    if (!parsed || !curl) {
        throw UpdateError("无法初始化网络库");
    }
    if (const CURLUcode rc = libcurl->url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0);
        rc != CURLUE_OK) {
        throw UpdateError("地址“" + url + "”无效：" + libcurl->url_strerror(rc));
    }
    CurlList list;
    for (const auto& header : headers) {
        // Released before the reset, since append returns the head of the same list, which must
        // not be freed in between.
        list.reset(libcurl->slist_append(list.release(), header.c_str()));
    }

    Exchange exchange;
    exchange.curl = curl.get();
    exchange.sink = &sink;
    exchange.stallTimeout = limits.stallTimeout;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    CURL* c = curl.get();
    setUpCurlTransfer(c, parsed.get(), errorBuffer, limits.connectTimeout,
                      {onHeader, onBody, onProgress, &exchange});
    libcurl->easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
    acceptDashboardCertificate(c, parsed.get(), dashboard);

    const CURLcode rc = libcurl->easy_perform(c);
    // Needed for answers whose body was absent or dropped, such as 304 or 404, where onBody left
    // the status at 0.
    libcurl->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &exchange.answer.status);
    // The flags are tested before the result code, which would give only curl's general message
    // for an abort.
    if (exchange.sinkEnded) {
        throw UpdateError("下载已中止");
    }
    if (exchange.stalled) {
        throw UpdateError(stallMessage(limits));
    }
    if (rc != CURLE_OK) {
        throw UpdateError(std::string("网络连接异常: ") +
                          (errorBuffer[0] != '\0' ? errorBuffer : libcurl->easy_strerror(rc)));
    }
    return exchange.answer;
}

}  // namespace kavrin::update
