// The updater's GET with libcurl.
#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>

#include "core/update/update_error.h"
#include "core/update/update_http.h"

namespace kavrin::update {

namespace {

using Clock = std::chrono::steady_clock;

struct EasyDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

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

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ') {
        ++start;
    }
    return text.substr(start);
}

bool hasName(const std::string& line, const std::string& lowerName) {
    if (line.size() <= lowerName.size() || line[lowerName.size()] != ':') {
        return false;
    }
    for (std::size_t i = 0; i < lowerName.size(); ++i) {
        char c = line[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != lowerName[i]) {
            return false;
        }
    }
    return true;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    const std::string line(data, length);
    if (line.rfind("HTTP/", 0) == 0) {
        exchange.answer = HttpAnswer();  // a new answer (after 100 Continue, for one)
    }
    const auto value = [&](const char* name) {
        return trimmed(line.substr(std::char_traits<char>::length(name) + 1));
    };
    if (hasName(line, "etag")) {
        exchange.answer.etag = value("etag");
    } else if (hasName(line, "last-modified")) {
        exchange.answer.lastModified = value("last-modified");
    } else if (hasName(line, "content-range")) {
        exchange.answer.contentRange = value("content-range");
    }
    return length;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& exchange = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    long status = 0;
    curl_easy_getinfo(exchange.curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300) {
        return length;  // dropped
    }
    exchange.answer.status = status;
    if (!(*exchange.sink)(exchange.answer, data, length)) {
        exchange.sinkEnded = true;
        return 0;
    }
    return length;
}

int onProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto& exchange = *static_cast<Exchange*>(user);
    const auto now = Clock::now();
    curl_off_t connectTime = 0;
    curl_easy_getinfo(exchange.curl, CURLINFO_CONNECT_TIME_T, &connectTime);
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

std::string hostOf(CURLU* url) {
    char* raw = nullptr;
    if (curl_url_get(url, CURLUPART_HOST, &raw, 0) != CURLUE_OK || raw == nullptr) {
        return {};
    }
    std::string host = raw;
    curl_free(raw);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    return host;
}

}  // namespace

HttpAnswer httpGet(const std::string& url, const std::vector<std::string>& headers,
                   const BodySink& sink, const DownloadLimits& limits,
                   const std::optional<Origin>& dashboard) {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!parsed || !curl) {
        throw UpdateError("无法初始化网络库");
    }
    if (const CURLUcode rc = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0);
        rc != CURLUE_OK) {
        throw UpdateError("地址“" + url + "”无效：" + curl_url_strerror(rc));
    }
    std::unique_ptr<curl_slist, ListDeleter> list;
    for (const auto& header : headers) {
        list.reset(curl_slist_append(list.release(), header.c_str()));
    }

    Exchange exchange;
    exchange.curl = curl.get();
    exchange.sink = &sink;
    exchange.stallTimeout = limits.stallTimeout;
    char errorBuffer[CURL_ERROR_SIZE] = {};

    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_CURLU, parsed.get());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(limits.connectTimeout.count()));
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &exchange);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &exchange);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &exchange);
    if (isOriginHost(dashboard, hostOf(parsed.get()))) {
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 0L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 0L);
    }

    const CURLcode rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &exchange.answer.status);
    if (exchange.sinkEnded) {
        throw UpdateError("下载已中止");
    }
    if (exchange.stalled) {
        throw UpdateError(stallMessage(limits));
    }
    if (rc != CURLE_OK) {
        throw UpdateError(std::string("网络连接异常: ") +
                          (errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(rc)));
    }
    return exchange.answer;
}

}  // namespace kavrin::update
