// libcurl, opened at the first transfer rather than with the program. The library and the many
// it brings with it cost the browser's start several milliseconds, and most runs download
// nothing, so the program does not link it: its functions are looked up once and reached
// through this table. POSIX builds only (Windows transfers use WinHTTP).
#pragma once

#include <curl/curl.h>

#include <string>

namespace kavrin {

struct CurlLibrary {
    decltype(&::curl_global_init) global_init;
    decltype(&::curl_easy_init) easy_init;
    decltype(&::curl_easy_cleanup) easy_cleanup;
    decltype(&::curl_easy_setopt) easy_setopt;
    decltype(&::curl_easy_getinfo) easy_getinfo;
    decltype(&::curl_easy_perform) easy_perform;
    decltype(&::curl_easy_strerror) easy_strerror;
    decltype(&::curl_url) url;
    decltype(&::curl_url_cleanup) url_cleanup;
    decltype(&::curl_url_set) url_set;
    decltype(&::curl_url_get) url_get;
    decltype(&::curl_url_strerror) url_strerror;
    decltype(&::curl_slist_append) slist_append;
    decltype(&::curl_slist_free_all) slist_free_all;
    decltype(&::curl_free) free;
    decltype(&::curl_version_info) version_info;
};

// The library's ABI name, the one the headers above belong to.
inline constexpr const char* kCurlLibraryName = "libcurl.so.4";

// Opens libcurl and initialises it, once per process. Null when it cannot be opened or lacks a
// function; `error`, when given, then says why.
const CurlLibrary* openCurl(std::string* error = nullptr);

// The library once openCurl has succeeded: for the handlers and handles of a transfer.
const CurlLibrary& openedCurl();

}  // namespace kavrin
