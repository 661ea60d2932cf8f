/*
 * Turns one platform transfer into a file under its final name. fetchToFile has transferToFile
 * write to a partial name beside the target, passes the response facts back, and then sorts the
 * outcome: NotModified returns early, failures become OperationError, and only Complete reaches
 * the rename. PartialFile cleans up on the ways out before that rename has succeeded.
 * downloadToFile takes the same path without validators or a watch.
 */
#include "core/files/http_download.h"

#include "core/system/unique_name.h"
#include "core/text/json_text.h"
#include "core/text/result.h"

namespace kavrin {

namespace {

// Whole seconds are shown as seconds, anything else in milliseconds: 60000 ms gives "60 秒", 1500
// ms gives "1500 毫秒".
std::string spanText(std::chrono::milliseconds span) {
    const auto ms = span.count();
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " 秒" : std::to_string(ms) + " 毫秒";
}

// A name beside `target` that no other download, in this or another process, uses.
std::filesystem::path partialName(const std::filesystem::path& target) {
    std::filesystem::path name = target;
    name += uniqueFileName(".part-");
    return name;
}

// Removes the partial file unless the download was completed.
class PartialFile {
public:
    explicit PartialFile(std::filesystem::path path) : m_path(std::move(path)) {}
    ~PartialFile() {
        if (!m_kept) {
            std::error_code ignored;
            std::filesystem::remove(m_path, ignored);
        }
    }
    PartialFile(const PartialFile&) = delete;
    PartialFile& operator=(const PartialFile&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    void keep() { m_kept = true; }

private:
    std::filesystem::path m_path;
    bool m_kept = false;
};

}  // namespace

std::string stallMessage(const DownloadLimits& limits) {
    return "连续 " + spanText(limits.stallTimeout) + "没有收到数据，传输已中止";
}

std::string connectTimeoutMessage(const DownloadLimits& limits) {
    return spanText(limits.connectTimeout) + "内无法连接到服务器";
}

Fetched fetchToFile(const std::string& url, const std::filesystem::path& target,
                    const DownloadLimits& limits, const std::optional<Origin>& dashboard,
                    const Validators& validators, ResponseFacts& facts, TransferWatch* watch) {
    PartialFile partial(partialName(target));
    const TransferOutcome outcome =
        transferToFile(url, partial.path(), limits, dashboard, validators, watch);
    // Copied before the outcome is sorted, because the caller needs the facts of a NotModified
    // answer as well.
    facts = outcome.facts;
    switch (outcome.kind) {
        case TransferOutcome::Kind::Complete:
            break;
        case TransferOutcome::Kind::NotModified:
            return Fetched::NotModified;
        case TransferOutcome::Kind::HttpStatus:
            throw OperationError(kHttpFailurePrefix + outcome.text);
        case TransferOutcome::Kind::Network:
            // FileCache looks for this prefix at the start of the message to decide whether a
            // cached copy may stand in, so nothing may be put before it.
            throw OperationError(kNetworkFailurePrefix + outcome.text);
        case TransferOutcome::Kind::File:
        case TransferOutcome::Kind::Stopped:
            throw OperationError(outcome.text);
    }
    std::error_code error;
    std::filesystem::rename(partial.path(), target, error);
    if (error) {
        throw OperationError("无法保存下载的文件：" + error.message());
    }
    // Only after the rename has succeeded: a failed one throws above and still removes the partial
    // file.
    partial.keep();
    return Fetched::Complete;
}

void downloadToFile(const std::string& url, const std::filesystem::path& target,
                    const DownloadLimits& limits, const std::optional<Origin>& dashboard) {
    ResponseFacts facts;
    fetchToFile(url, target, limits, dashboard, {}, facts, nullptr);
}

}  // namespace kavrin
