// Downloading one address into one file: GET over http or https, the body streamed to disk as it
// arrives, redirects not followed, and the file present under its name only once the whole body
// has arrived.
#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "core/api/dashboard_origin.h"

namespace kavrin {

inline constexpr const char* kHttpFailurePrefix = "HTTP协议异常: ";
inline constexpr const char* kNetworkFailurePrefix = "网络连接异常: ";

// How long a transfer may wait before it fails as a network failure.
struct DownloadLimits {
    std::chrono::milliseconds connectTimeout{30000};  // to establish the connection
    std::chrono::milliseconds stallTimeout{60000};    // without receiving a single byte
};

// GETs `url` into `target` (through a temporary file beside it, flushed to disk and renamed into
// place when complete). Certificates are verified except for addresses of `dashboard`'s origin
// (the dashboard server's scheme, host and port; none: every certificate is verified).
// Throws BridgeError:
// - kHttpFailurePrefix + the status line when the server answers with a status other than 2xx
//   (a redirect included);
// - kNetworkFailurePrefix + the transfer error for every other failure of the transfer;
// - the system's message when the file cannot be written.
// After a failure neither `target` nor a temporary file exists.
void downloadToFile(const std::string& url, const std::filesystem::path& target,
                    const DownloadLimits& limits, const std::optional<Origin>& dashboard);

// What one transfer came to (per platform).
struct TransferOutcome {
    enum class Kind { Complete, HttpStatus, Network, File };
    Kind kind = Kind::Complete;
    std::string text;  // the status line or the error's message
};

// Creates `file` (it must not exist) and GETs `url` into it; the file is flushed to disk and
// closed when the outcome is Complete. The caller removes it otherwise. Certificates as for
// downloadToFile.
TransferOutcome transferToFile(const std::string& url, const std::filesystem::path& file,
                               const DownloadLimits& limits,
                               const std::optional<Origin>& dashboard);

// The messages of a stalled transfer and of a connection that could not be made in time.
std::string stallMessage(const DownloadLimits& limits);
std::string connectTimeoutMessage(const DownloadLimits& limits);

}  // namespace kavrin
