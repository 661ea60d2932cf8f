// Downloading one address into one file: GET over http or https, the body streamed to disk as it
// arrives, redirects not followed, and the file present under its name only once the whole body
// has arrived.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "core/origin/dashboard_origin.h"

namespace kavrin {

inline constexpr const char* kHttpFailurePrefix = "HTTP协议异常: ";
inline constexpr const char* kNetworkFailurePrefix = "网络连接异常: ";

inline constexpr const char* kDownloadCancelled = "下载已取消，文档没有打开";

// How long a transfer may wait before it fails as a network failure, and how much room it must
// leave on the disk.
struct DownloadLimits {
    std::chrono::milliseconds connectTimeout{30000};  // to establish the connection
    std::chrono::milliseconds stallTimeout{60000};    // without receiving a single byte
    std::uint64_t diskReserve = 256ull << 20;         // bytes that stay free on the disk
};

// What the server said about the document it sent.
struct ResponseFacts {
    long long length = -1;  // the announced body length, or -1
    std::string etag;
    std::string lastModified;
    std::string cacheControl;
};

// The validators of a cached copy, for a conditional request (empty: an ordinary GET).
struct Validators {
    std::string etag;          // sent as If-None-Match
    std::string lastModified;  // sent as If-Modified-Since
    bool empty() const { return etag.empty() && lastModified.empty(); }
    bool operator==(const Validators&) const = default;
};

// Follows one transfer. Called on the transferring thread.
class TransferWatch {
public:
    virtual ~TransferWatch() = default;
    // The headers of a successful answer have arrived; a text refuses the body with that message.
    virtual std::string onHeaders(const ResponseFacts& facts) = 0;
    // So many bytes of the body have arrived; a text stops the transfer with that message.
    virtual std::string onProgress(long long received) = 0;
};

// GETs `url` into `target` (through a temporary file beside it, flushed to disk and renamed into
// place when complete). Certificates are verified except for addresses of `dashboard`'s origin
// (the dashboard server's scheme, host and port; none: every certificate is verified).
// Throws OperationError:
// - kHttpFailurePrefix + the status line when the server answers with a status other than 2xx
//   (a redirect included);
// - kNetworkFailurePrefix + the transfer error for every other failure of the transfer;
// - the system's message when the file cannot be written.
// After a failure neither `target` nor a temporary file exists.
void downloadToFile(const std::string& url, const std::filesystem::path& target,
                    const DownloadLimits& limits, const std::optional<Origin>& dashboard);

// What a download came to.
enum class Fetched { Complete, NotModified };

// downloadToFile with a conditional request and a watch: with `validators`, an answer "304 Not
// Modified" leaves `target` as it is and returns NotModified. `facts` receives what the server
// said about the document; `watch` (optional) follows the transfer and may refuse or stop it,
// which throws OperationError with its text. Otherwise as downloadToFile; `target` is replaced
// atomically when it exists.
Fetched fetchToFile(const std::string& url, const std::filesystem::path& target,
                    const DownloadLimits& limits, const std::optional<Origin>& dashboard,
                    const Validators& validators, ResponseFacts& facts, TransferWatch* watch);

// What one transfer came to (per platform).
struct TransferOutcome {
    enum class Kind { Complete, NotModified, HttpStatus, Network, File, Stopped };
    TransferOutcome() = default;
    TransferOutcome(Kind k, std::string t, ResponseFacts f = {})
        : kind(k), text(std::move(t)), facts(std::move(f)) {}
    Kind kind = Kind::Complete;
    std::string text;  // the status line or the error's message
    ResponseFacts facts;
};

// Creates `file` (it must not exist) and GETs `url` into it (conditionally with `validators`);
// the file is flushed to disk and closed when the outcome is Complete. The caller removes it
// otherwise. Certificates as for downloadToFile. A text from `watch` ends it as Stopped.
TransferOutcome transferToFile(const std::string& url, const std::filesystem::path& file,
                               const DownloadLimits& limits, const std::optional<Origin>& dashboard,
                               const Validators& validators = {}, TransferWatch* watch = nullptr);

// The messages of a stalled transfer and of a connection that could not be made in time.
std::string stallMessage(const DownloadLimits& limits);
std::string connectTimeoutMessage(const DownloadLimits& limits);

}  // namespace kavrin
