/*
 * Answers the file requests of THXApi. openFile turns "localfile" into a file on disk, downloading
 * it first when it is a web address, and hands a copy named after "docname" to the shell opener.
 * The checks run in a fixed order, file, then name, then type, and a failed one leaves by
 * exception before anything is copied or opened. MD5 returns bare digest text, and the other
 * functions return empty text whatever the request holds.
 */
#include <filesystem>

#include "core/api/envelope.h"
#include "core/api/hxapi.h"
#include "core/files/file_cache.h"
#include "core/files/named_copy.h"
#include "core/files/shell_open.h"
#include "core/files/utf8_path.h"
#include "core/store/atomic_file.h"
#include "core/text/ascii_case.h"
#include "core/text/md5_hex.h"

namespace kavrin {

namespace {

bool isWebAddress(const std::string& text) {
    return startsWithIgnoringAsciiCase(text, "http://") ||
           startsWithIgnoringAsciiCase(text, "https://");
}

bool isFile(const std::filesystem::path& path) {
    // With an error_code the query answers false for a missing or unreadable path instead of
    // throwing a filesystem_error.
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_regular_file(path, ignored);
}

}  // namespace

std::string THXApi::openFile(const std::string& data) {
    return buildEnvelope(data, [](Json& reply, const Json& request) {
        const std::string localfile = memberText(request, "localfile");
        const FileCache cache = FileCache::forProgram();
        std::filesystem::path path = pathFromUtf8(localfile);
        if (isWebAddress(localfile)) {
            cache.downloadFile(localfile, path);
        }
        if (!isFile(path)) {
            throw BridgeError("传入路径“" + localfile + "”不存在，无法打开！");
        }
        const std::string docname = memberText(request, "docname");
        checkDocName(docname);
        // The test is on the path, not on localfile being an address, so a plain path that the
        // cache holds meets the same refusal as a fresh download.
        const bool downloaded = cache.holds(path);
        if (downloaded && isExecutableType(docname)) {
            throw BridgeError("出于安全考虑，从网络下载的文件不能作为程序或脚本（“" + docname +
                              "”）打开");
        }
        shellOpener().open(copyToNamedFolder(path, docname));
        reply["errcode"] = 0;
    });
}

std::string THXApi::MD5(const std::string& data) {
    return md5Hex(data);
}

std::string THXApi::fileCache(const std::string&) {
    return {};
}

std::string THXApi::fileIsCached(const std::string&) {
    return {};
}

std::string THXApi::localFileIsExists(const std::string&) {
    return {};
}

std::string THXApi::fileSaveAs(const std::string&) {
    return {};
}

}  // namespace kavrin
