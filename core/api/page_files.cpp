/*
 * Answers the page's file requests. openFile resolves "localfile" to a path, fetching a web
 * address through the cache, then checks the file, its name and its type, copies it under the
 * normalised name and hands that copy to the opener. A failed check throws before a copy is made.
 * MD5 returns bare digest text, and the other functions return empty text.
 */
#include <filesystem>

#include "core/api/envelope.h"
#include "core/api/page_api.h"
#include "core/files/executable_check.h"
#include "core/files/named_copy.h"
#include "core/system/atomic_file.h"
#include "core/system/utf8_path.h"
#include "core/text/ascii_case.h"
#include "core/text/md5_hex.h"

namespace kavrin {

namespace {

bool isWebAddress(const std::string& text) {
    return startsWithIgnoringAsciiCase(text, "http://") ||
           startsWithIgnoringAsciiCase(text, "https://");
}

bool isFile(const std::filesystem::path& path) {
    // The error_code overload makes a missing or unreadable path count as no file instead of
    // throwing a filesystem_error.
    std::error_code ignored;
    return !path.empty() && std::filesystem::is_regular_file(path, ignored);
}

}  // namespace

std::string PageApi::openFile(const std::string& data) const {
    return buildEnvelope(data, [this](Json& reply, const Json& request) {
        const std::string localfile = memberText(request, "localfile");
        const std::string requested = memberText(request, "docname");
        std::filesystem::path path = pathFromUtf8(localfile);
        // A download holds its address until its copy is made.
        std::unique_ptr<KeyedLocks::Hold> hold;
        if (isWebAddress(localfile)) {
            // Taken before the download and declared outside this block, so it survives the checks
            // and the copy and is released when the handler ends. For a local path it stays null.
            hold = m_cache.hold(localfile);
            m_cache.downloadFile(localfile, path, m_dashboard.get(), m_display, requested);
        }
        if (!isFile(path)) {
            throw OperationError("传入路径“" + localfile + "”不存在，无法打开！");
        }
        checkDocName(requested);
        // The name as the desktop will read it, checked and used for the copy.
        const std::string docname = normalisedDocName(requested);
        // Normalising can yield a different name, so the result is checked again; the first check
        // covered only the text as sent.
        checkDocName(docname);
        // Applies to local files as well as downloads, and judges the name the copy will bear. The
        // message quotes the name as the page sent it.
        if (isExecutableDocument(path, docname, m_types)) {
            throw OperationError("出于安全考虑，程序、脚本、快捷方式和启动文件不能打开：“" +
                                 requested + "”");
        }
        // A copy of a revision the server has since replaced is made anew.
        const bool outdated = hold && FileCache::copyIsOutdated(path, docname);
        const std::filesystem::path copy =
            copyToNamedFolder(path, docname, outdated, &m_cache.journal());
        // Noted only once copyToNamedFolder has returned, so a copy that throws leaves no note.
        // Local files never get here, since outdated needs a hold.
        if (outdated) {
            FileCache::noteCopy(path, docname);
        }
        m_opener.open(copy);
        reply["errcode"] = 0;
    });
}

std::string PageApi::MD5(const std::string& data) {
    return md5Hex(data);
}

std::string PageApi::fileCache(const std::string&) {
    return {};
}

std::string PageApi::fileIsCached(const std::string&) {
    return {};
}

std::string PageApi::localFileIsExists(const std::string&) {
    return {};
}

std::string PageApi::fileSaveAs(const std::string&) {
    return {};
}

}  // namespace kavrin
