// Transfers with libcurl.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>

#include "core/files/curl_transfer.h"
#include "core/files/http_download.h"
#include "core/origin/dashboard_origin.h"
#include "core/text/ascii_case.h"

namespace kavrin {

namespace {

using Clock = std::chrono::steady_clock;

// Owns the file descriptor of the file being written.
class OutputFile {
public:
    // O_EXCL makes the open fail when the file already exists, so a transfer never writes into
    // another one's file. O_CLOEXEC keeps the descriptor out of programs started meanwhile.
    explicit OutputFile(const std::filesystem::path& path)
        : m_fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)) {}
    ~OutputFile() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    bool isOpen() const { return m_fd >= 0; }

    // Writes everything or returns false with errno set.
    bool write(const char* data, std::size_t size) {
        // write() may take fewer bytes than offered, so the loop moves on by what was taken. An
        // interrupted call (EINTR) wrote nothing and is simply repeated.
        while (size > 0) {
            const ssize_t n = ::write(m_fd, data, size);
            if (n < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return false;
            }
            data += n;
            size -= static_cast<std::size_t>(n);
            m_written += static_cast<std::size_t>(n);
        }
        startWriteBack();
        return true;
    }

    // Flushes to disk and closes; returns 0 or the errno of the failure.
    int finish() {
        // The first failure is the one reported: an error from close() counts only when fsync()
        // succeeded. m_fd is cleared even if close() fails, so that the destructor does not close
        // a number that may by then belong to another file.
        int error = ::fsync(m_fd) == 0 ? 0 : errno;
        if (::close(m_fd) != 0 && error == 0) {
            error = errno;
        }
        m_fd = -1;
        return error;
    }

private:
    // Hands what has arrived to the disk while the transfer goes on, so that the final flush
    // finds little left to write.
    void startWriteBack() {
#ifdef __linux__
        constexpr std::size_t kStep = 8u << 20;
        // Only the range since the last hand-over is started, once it reaches 8 MiB; with full
        // chunks of 256 KiB that is every 32nd write. The call's result is not looked at, because
        // the fsync() in finish() decides whether the data reached the disk.
        if (m_written - m_handedToDisk >= kStep) {
            ::sync_file_range(m_fd, static_cast<off_t>(m_handedToDisk),
                              static_cast<off_t>(m_written - m_handedToDisk),
                              SYNC_FILE_RANGE_WRITE);
            m_handedToDisk = m_written;
        }
#endif
    }

    int m_fd;
    std::size_t m_written = 0;
    std::size_t m_handedToDisk = 0;
};

// Everything the callbacks of one transfer share.
struct Transfer {
    CURL* curl = nullptr;
    OutputFile* file = nullptr;
    DownloadLimits limits;
    std::string statusLine;
    bool refusedStatus = false;  // the body of a non-2xx answer is not wanted
    // The errno of a failed write, saved in the callback because later calls may overwrite errno;
    // 0 when no write failed.
    int fileError = 0;
    bool stalled = false;
    // Moved forward by each header line and by each change in the received count; onProgress
    // measures the stall from here.
    Clock::time_point lastActivity = Clock::now();
    curl_off_t lastReceived = 0;
    ResponseFacts facts;
    TransferWatch* watch = nullptr;
    // Set by the first body chunk of a 2xx answer, so it stays false when the body is empty.
    bool headersSeen = false;
    std::string stopText;  // why the watch ended the transfer
};

bool isSuccess(long status) {
    return status >= 200 && status < 300;
}

std::string systemMessage(int error) {
    return std::generic_category().message(error);
}

// Runs once for each header line. Returning the full length tells libcurl that the line was
// consumed; another number would end the transfer.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    transfer.lastActivity = Clock::now();
    const HeaderLine line = readHeaderLine(data, length);
    if (line.statusLine) {
        transfer.statusLine = line.text;
        transfer.facts = {};  // an interim answer's headers are not the document's
        return length;
    }
    const std::string& name = line.name;
    const std::string& value = line.value;
    if (name == "etag") {
        transfer.facts.etag = value;
    } else if (name == "last-modified") {
        transfer.facts.lastModified = value;
    } else if (name == "cache-control") {
        // Cache-Control may come in several lines, which together count as one list: "no-cache"
        // followed by "max-age=0" becomes "no-cache, max-age=0".
        transfer.facts.cacheControl += (transfer.facts.cacheControl.empty() ? "" : ", ") + value;
    }
    return length;
}

// Returning less than the length makes libcurl end the transfer with a write error. That code
// alone does not say why, so each early return first leaves its reason in the Transfer:
// refusedStatus, stopText or fileError.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    long status = 0;
    openedCurl().easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
    if (!isSuccess(status)) {
        transfer.refusedStatus = true;
        return 0;  // ends the transfer
    }
    if (!transfer.headersSeen) {
        transfer.headersSeen = true;
        curl_off_t announced = -1;
        // libcurl gives -1 when the server announced no length, which is also how ResponseFacts
        // marks an unknown one.
        openedCurl().easy_getinfo(transfer.curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        transfer.facts.length = announced;
        if (transfer.watch) {
            transfer.stopText = transfer.watch->onHeaders(transfer.facts);
            if (!transfer.stopText.empty()) {
                return 0;
            }
        }
    }
    if (!transfer.file->write(data, length)) {
        transfer.fileError = errno;
        return 0;
    }
    return length;
}

// libcurl calls this about once a second even when nothing arrives, which is what lets a silent
// connection be noticed. A result other than 0 ends the transfer.
int onProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    // Once there is a stop text the watch is not asked again, so the first reason is the one
    // reported.
    if (transfer.watch && transfer.stopText.empty()) {
        transfer.stopText = transfer.watch->onProgress(received);
    }
    if (!transfer.stopText.empty()) {
        return 1;  // ends the transfer
    }
    const auto now = Clock::now();
    curl_off_t connectTime = 0;
    openedCurl().easy_getinfo(transfer.curl, CURLINFO_CONNECT_TIME_T, &connectTime);
    if (connectTime == 0 || received != transfer.lastReceived) {
        // Connecting has a limit of its own; the stall clock runs once connected.
        transfer.lastReceived = received;
        transfer.lastActivity = now;
        return 0;
    }
    // With a limit of 60000 ms and the last activity at second 10, the first call at or after
    // second 70 ends the transfer.
    if (now - transfer.lastActivity >= transfer.limits.stallTimeout) {
        transfer.stalled = true;
        return 1;  // ends the transfer
    }
    return 0;
}

TransferOutcome network(std::string text) {
    return {TransferOutcome::Kind::Network, std::move(text)};
}

}  // namespace

TransferOutcome transferToFile(const std::string& url, const std::filesystem::path& path,
                               const DownloadLimits& limits, const std::optional<Origin>& dashboard,
                               const Validators& validators, TransferWatch* watch) {
    std::string missing;
    // A library that cannot be loaded counts as a network failure, so FileCache can still fall
    // back to a cached copy that has validators.
    const CurlLibrary* libcurl = openCurl(&missing);
    if (!libcurl) {
        return network("无法加载网络库：" + missing);
    }
    CurlUrl parsed(libcurl->url());
    CurlEasy curl(libcurl->easy_init());
    if (!parsed || !curl) {
        return network("无法初始化网络库");
    }
    if (const CURLUcode rc =
            libcurl->url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_ALLOW_SPACE);
        rc != CURLUE_OK) {
        return network(std::string("地址“") + url + "”无效：" + libcurl->url_strerror(rc));
    }

    // Created only after the address has been parsed, so an invalid address leaves no file behind.
    // The destructor closes the file on early returns but does not delete it.
    OutputFile file(path);
    if (!file.isOpen()) {
        return {TransferOutcome::Kind::File, "无法创建缓存文件：" + systemMessage(errno)};
    }

    Transfer transfer;
    transfer.curl = curl.get();
    transfer.file = &file;
    transfer.limits = limits;
    transfer.watch = watch;
    // libcurl keeps a pointer to this buffer and to the Transfer, so both must live until
    // easy_perform has returned.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    CURL* c = curl.get();
    setUpCurlTransfer(c, parsed.get(), errorBuffer, limits.connectTimeout,
                      {onHeader, onBody, onProgress, &transfer});
    libcurl->easy_setopt(c, CURLOPT_BUFFERSIZE, 256L * 1024L);
    acceptDashboardCertificate(c, parsed.get(), dashboard);

    // A conditional request asks with the cached copy's validators.
    CurlList conditions;
    for (const auto& [header, value] :
         {std::pair{"If-None-Match: ", &validators.etag},
          std::pair{"If-Modified-Since: ", &validators.lastModified}}) {
        if (!value->empty()) {
            curl_slist* head = libcurl->slist_append(conditions.get(), (header + *value).c_str());
            // slist_append returns the same head when the list already has entries, so only the
            // first append yields a new pointer to own. libcurl does not copy the list, which
            // therefore has to outlive easy_perform.
            if (head != nullptr && !conditions) {
                conditions.reset(head);
            }
        }
    }
    if (conditions) {
        libcurl->easy_setopt(c, CURLOPT_HTTPHEADER, conditions.get());
    }

    const CURLcode rc = libcurl->easy_perform(c);
    long status = 0;
    libcurl->easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // The checks run from the most specific reason to the least. A callback that ends the transfer
    // also makes rc an error, so testing rc first would report a stop, a refused status, a full
    // disk or a stall as a plain libcurl error.
    if (!transfer.stopText.empty()) {
        return {TransferOutcome::Kind::Stopped, transfer.stopText, transfer.facts};
    }
    // A 304 that nobody asked for, without validators, falls through to the next check and is
    // reported as an HTTP failure, since it lies outside 200 to 299.
    if (status == 304 && !validators.empty() && rc == CURLE_OK) {
        return {TransferOutcome::Kind::NotModified, transfer.statusLine, transfer.facts};
    }
    // The status is tested besides the flag because an error answer with an empty body never
    // reaches onBody. Status 0 means that no answer came; rc explains that case below.
    if (transfer.refusedStatus || (status != 0 && !isSuccess(status))) {
        if (transfer.statusLine.empty()) {
            transfer.statusLine = "HTTP " + std::to_string(status);
        }
        return {TransferOutcome::Kind::HttpStatus, transfer.statusLine};
    }
    if (transfer.fileError != 0) {
        return {TransferOutcome::Kind::File,
                "写入缓存文件失败：" + systemMessage(transfer.fileError)};
    }
    if (transfer.stalled) {
        return network(stallMessage(limits));
    }
    // This also covers a body cut short of its announced length, which libcurl reports as an error
    // of its own.
    if (rc != CURLE_OK) {
        return network(errorBuffer[0] != '\0' ? errorBuffer : libcurl->easy_strerror(rc));
    }
    // The flush comes before Complete is returned, so the caller's rename puts a name only on
    // contents that are already on the disk.
    if (const int error = file.finish(); error != 0) {
        return {TransferOutcome::Kind::File, "写入缓存文件失败：" + systemMessage(error)};
    }
    if (!transfer.headersSeen) {
        // An empty body: the headers were never handed to the body callback.
        curl_off_t announced = -1;
        libcurl->easy_getinfo(c, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        transfer.facts.length = announced;
    }
    return {TransferOutcome::Kind::Complete, {}, transfer.facts};
}

}  // namespace kavrin
