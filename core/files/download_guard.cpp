/*
 * Decides whether a download may go on, from the free disk space and the person's wish to cancel.
 * onHeaders records the announced size and judges it once, before the body; onProgress then
 * reports to the view and samples the disk only when no size was announced. Both return empty text
 * to continue and a reason to stop.
 */
#include "core/files/download_guard.h"

#include <cstdio>

namespace kavrin {

namespace {

// How often, in bytes received, a download whose size was not announced looks at the disk.
constexpr long long kCheckEvery = 4 << 20;

}  // namespace

std::uint64_t freeSpaceOf(const std::filesystem::path& folder) {
    std::error_code error;
    const auto space = std::filesystem::space(folder, error);
    // An unknown amount counts as unlimited, so a failing query does not block a download.
    return error ? UINT64_MAX : space.available;
}

std::string sizeText(std::uint64_t bytes) {
    char text[32];
    if (bytes >= (1ull << 30)) {
        std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / (1ull << 30));
    } else if (bytes >= (1ull << 20)) {
        std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / (1ull << 20));
    } else {
        // Kilobytes round up, so 1 byte shows as "1 KB" and 1025 bytes as "2 KB"; only 0 bytes
        // give "0 KB".
        std::snprintf(text, sizeof text, "%llu KB",
                      static_cast<unsigned long long>((bytes + 1023) / 1024));
    }
    return text;
}

DownloadGuard::DownloadGuard(std::filesystem::path folder, std::uint64_t reserve,
                             std::unique_ptr<DownloadView> view, FreeSpace freeSpace)
    : m_folder(std::move(folder)),
      m_reserve(reserve),
      m_view(std::move(view)),
      m_freeSpace(freeSpace) {}

std::string DownloadGuard::refusedMessage(std::uint64_t size, std::uint64_t free,
                                          std::uint64_t reserve) {
    return "磁盘空间不足，无法下载：文档有 " + sizeText(size) + "，磁盘只剩 " + sizeText(free) +
           "，下载后至少要留 " + sizeText(reserve);
}

std::string DownloadGuard::stoppedMessage(std::uint64_t free, std::uint64_t reserve) {
    return "磁盘空间不足，下载已停止：磁盘只剩 " + sizeText(free) + "，至少要留 " +
           sizeText(reserve);
}

std::string DownloadGuard::onHeaders(const ResponseFacts& facts) {
    m_total = facts.length;
    if (m_total >= 0) {
        const std::uint64_t free = m_freeSpace(m_folder);
        const auto size = static_cast<std::uint64_t>(m_total);
        // The reserve is compared first because the unsigned subtraction would wrap if less were
        // free. With 10 GB free and a reserve of 2 GB, 8 GB still passes and one byte more is
        // refused.
        if (free < m_reserve || free - m_reserve < size) {
            return refusedMessage(size, free, m_reserve);
        }
    }
    return {};
}

std::string DownloadGuard::onProgress(long long received) {
    // The view is optional; without one there is no progress report and no way to cancel here.
    if (m_view) {
        m_view->progress(received, m_total);
        if (m_view->cancelled()) {
            return kDownloadCancelled;
        }
    }
    // Asking the disk on every call would be costly. If the first check falls at 5 MB, the next
    // comes once 9 MB have arrived.
    if (m_total < 0 && received - m_checkedAt >= kCheckEvery) {
        m_checkedAt = received;
        if (const std::uint64_t free = m_freeSpace(m_folder); free < m_reserve) {
            return stoppedMessage(free, m_reserve);
        }
    }
    return {};
}

}  // namespace kavrin
