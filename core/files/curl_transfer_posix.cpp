/*
 * Prepares libcurl transfers and takes apart what they report: URL parts, response header lines
 * and the options of an easy handle. Calls go through the function table that openedCurl returns.
 * The easy handle keeps pointers to the URL, the error buffer and handlers.data, so all three must
 * outlive the transfer.
 */
#include "core/files/curl_transfer.h"
#include "core/text/ascii_case.h"

namespace kavrin {

std::string curlUrlPart(CURLU* url, CURLUPart part, unsigned int flags) {
    const CurlLibrary& libcurl = openedCurl();
    char* raw = nullptr;
    // A failed lookup and an absent part both give empty text, so callers cannot tell them apart.
    if (libcurl.url_get(url, part, &raw, flags) != CURLUE_OK || raw == nullptr) {
        return {};
    }
    std::string text = raw;
    // The buffer was allocated by libcurl and must go back through its own free, after the copy is
    // made.
    libcurl.free(raw);
    return text;
}

void setUpCurlTransfer(CURL* curl, CURLU* url, char* errorBuffer,
                       std::chrono::milliseconds connectTimeout, const CurlHandlers& handlers) {
    const CurlLibrary& libcurl = openedCurl();
    libcurl.easy_setopt(curl, CURLOPT_CURLU, url);
    libcurl.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    libcurl.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    libcurl.easy_setopt(curl, CURLOPT_PROXY, "");
    libcurl.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    libcurl.easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    libcurl.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(connectTimeout.count()));
    libcurl.easy_setopt(curl, CURLOPT_HEADERFUNCTION, handlers.onHeader);
    libcurl.easy_setopt(curl, CURLOPT_HEADERDATA, handlers.data);
    libcurl.easy_setopt(curl, CURLOPT_WRITEFUNCTION, handlers.onBody);
    libcurl.easy_setopt(curl, CURLOPT_WRITEDATA, handlers.data);
    // libcurl calls the progress handler below only while this option is off.
    libcurl.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    libcurl.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, handlers.onProgress);
    libcurl.easy_setopt(curl, CURLOPT_XFERINFODATA, handlers.data);
}

HeaderLine readHeaderLine(const char* data, std::size_t length) {
    HeaderLine header;
    header.text.assign(data, length);
    while (!header.text.empty() && (header.text.back() == '\n' || header.text.back() == '\r')) {
        header.text.pop_back();
    }
    if (header.text.rfind("HTTP/", 0) == 0) {
        header.statusLine = true;
        return header;
    }
    const auto colon = header.text.find(':');
    if (colon == std::string::npos) {
        return header;
    }
    header.name = asciiLowered(header.text.substr(0, colon));
    header.value = header.text.substr(colon + 1);
    // For a value of blanks alone the search gives npos, which erases everything; the next line
    // then wraps npos + 1 to 0 and stays valid.
    header.value.erase(0, header.value.find_first_not_of(" \t"));
    header.value.erase(header.value.find_last_not_of(" \t") + 1);
    return header;
}

void acceptDashboardCertificate(CURL* curl, CURLU* url, const std::optional<Origin>& dashboard) {
    // CURLU_DEFAULT_PORT fills in the port a URL leaves out, so an https URL without one compares
    // as "443".
    if (!dashboard || asciiLowered(curlUrlPart(url, CURLUPART_SCHEME)) != dashboard->scheme ||
        !isOriginHost(dashboard, curlUrlPart(url, CURLUPART_HOST)) ||
        curlUrlPart(url, CURLUPART_PORT, CURLU_DEFAULT_PORT) != std::to_string(dashboard->port)) {
        return;
    }
    const CurlLibrary& libcurl = openedCurl();
    libcurl.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    libcurl.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
}

}  // namespace kavrin
