// The watch of one download into the file cache: it keeps the disk from filling up (refusing a
// document whose announced size would leave less than the reserve free, and stopping one that
// leaves less while it arrives) and passes progress to a view that may cancel.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>

#include "core/files/download_display.h"
#include "core/files/http_download.h"

namespace kavrin {

// Free bytes for an unprivileged writer on the file system of a folder; nothing when unknown.
using FreeSpace = std::uint64_t (*)(const std::filesystem::path& folder);
std::uint64_t freeSpaceOf(const std::filesystem::path& folder);

class DownloadGuard : public TransferWatch {
public:
    DownloadGuard(std::filesystem::path folder, std::uint64_t reserve,
                  std::unique_ptr<DownloadView> view, FreeSpace freeSpace = freeSpaceOf);

    std::string onHeaders(const ResponseFacts& facts) override;
    std::string onProgress(long long received) override;

    // The messages for a disk that is too full.
    static std::string refusedMessage(std::uint64_t size, std::uint64_t free,
                                      std::uint64_t reserve);
    static std::string stoppedMessage(std::uint64_t free, std::uint64_t reserve);

private:
    std::filesystem::path m_folder;
    std::uint64_t m_reserve;
    std::unique_ptr<DownloadView> m_view;
    FreeSpace m_freeSpace;
    long long m_total = -1;
    long long m_checkedAt = 0;  // bytes received at the last look at the disk
};

// A size for a person: "12.3 MB", "800 KB".
std::string sizeText(std::uint64_t bytes);

}  // namespace kavrin
