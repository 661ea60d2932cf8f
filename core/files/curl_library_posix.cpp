/*
 * Loads libcurl at run time and fills the table of function pointers through which transfers call
 * it. The first caller of openCurl triggers loading, symbol lookup and global initialisation; the
 * outcome, good or bad, is kept in one static object that later calls share.
 */
#include "core/files/curl_library.h"

#include <dlfcn.h>

namespace kavrin {

namespace {

struct Opened {
    CurlLibrary table{};
    std::string error;
    bool ok = false;
};

// The cast trusts the caller: nothing checks that `name` belongs to the member passed with it, so
// each pair must match by hand. `error` keeps the first missing name.
template <typename Function>
bool find(void* handle, const char* name, Function& function, std::string& error) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (function == nullptr && error.empty()) {
        error = std::string(kCurlLibraryName) + " 缺少函数 " + name;
    }
    return function != nullptr;
}

Opened open() {
    Opened opened;
    // Kept for the rest of the process, as a linked library would be.
    void* handle = ::dlopen(kCurlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* message = ::dlerror();
        opened.error = message ? message : kCurlLibraryName;
        return opened;
    }
    CurlLibrary& t = opened.table;
    std::string& e = opened.error;
    // The chain stops at the first missing function and leaves the later entries null from the
    // table's initialisation. A function added to CurlLibrary needs its lookup here.
    opened.ok =
        find(handle, "curl_global_init", t.global_init, e) &&
        find(handle, "curl_easy_init", t.easy_init, e) &&
        find(handle, "curl_easy_cleanup", t.easy_cleanup, e) &&
        find(handle, "curl_easy_setopt", t.easy_setopt, e) &&
        find(handle, "curl_easy_getinfo", t.easy_getinfo, e) &&
        find(handle, "curl_easy_perform", t.easy_perform, e) &&
        find(handle, "curl_easy_strerror", t.easy_strerror, e) &&
        find(handle, "curl_url", t.url, e) && find(handle, "curl_url_cleanup", t.url_cleanup, e) &&
        find(handle, "curl_url_set", t.url_set, e) && find(handle, "curl_url_get", t.url_get, e) &&
        find(handle, "curl_url_strerror", t.url_strerror, e) &&
        find(handle, "curl_slist_append", t.slist_append, e) &&
        find(handle, "curl_slist_free_all", t.slist_free_all, e) &&
        find(handle, "curl_free", t.free, e) &&
        find(handle, "curl_version_info", t.version_info, e);
    // Runs only with a complete table, and before opened() hands it to a caller.
    if (opened.ok && t.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        opened.ok = false;
        opened.error = std::string(kCurlLibraryName) + " 无法初始化";
    }
    return opened;
}

const Opened& opened() {
    // A failure is remembered as well: libcurl is not tried again in this process.
    static const Opened library = open();  // thread-safe, once
    return library;
}

}  // namespace

const CurlLibrary* openCurl(std::string* error) {
    const Opened& library = opened();
    if (!library.ok) {
        if (error) {
            *error = library.error;
        }
        return nullptr;
    }
    return &library.table;
}

// Does not check `ok`, so after a failed load the entries may be null; call it only once openCurl
// has returned a table.
const CurlLibrary& openedCurl() {
    return opened().table;
}

}  // namespace kavrin
