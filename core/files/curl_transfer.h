// libcurl's handles, owned, and the set-up every HTTP transfer of the program shares. POSIX
// builds only (Windows transfers use WinHTTP).
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/files/curl_library.h"
#include "core/origin/dashboard_origin.h"

namespace kavrin {

struct CurlEasyDeleter {
    void operator()(CURL* curl) const { openedCurl().easy_cleanup(curl); }
};
struct CurlUrlDeleter {
    void operator()(CURLU* url) const { openedCurl().url_cleanup(url); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { openedCurl().slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// One part of a parsed address as curl reads it; empty when there is none.
std::string curlUrlPart(CURLU* url, CURLUPart part, unsigned int flags = 0);

// What a transfer hands the answer's header lines, body and progress to, with its own data.
struct CurlHandlers {
    curl_write_callback onHeader;
    curl_write_callback onBody;
    curl_xferinfo_callback onProgress;
    void* data;
};

// The set-up both downloads share: the parsed address, http and https only, redirects not
// followed, no proxy whatever the environment says, no signals, curl's error text into
// `errorBuffer` (CURL_ERROR_SIZE bytes), the connect timeout, and the handlers.
void setUpCurlTransfer(CURL* curl, CURLU* url, char* errorBuffer,
                       std::chrono::milliseconds connectTimeout, const CurlHandlers& handlers);

// One line of an answer's head as curl hands it over, without its line end: "HTTP/..." starts
// a new answer (`statusLine`); otherwise a field, its name in lower case and its value without
// the blanks around it (`name` empty for a line that is neither).
struct HeaderLine {
    bool statusLine = false;
    std::string text;  // the whole line
    std::string name;
    std::string value;
};
HeaderLine readHeaderLine(const char* data, std::size_t length);

// Takes the server's certificate as it is when `url` is of the dashboard's origin (scheme, host
// and port): the dashboard server may use one of its own, as in the browser windows. Every other
// address keeps curl's verification.
void acceptDashboardCertificate(CURL* curl, CURLU* url, const std::optional<Origin>& dashboard);

}  // namespace kavrin
