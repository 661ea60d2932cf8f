// Downloads as a person sees them: a download still running after a short delay gets a
// DownloadWindow of its own on the window thread; a fast one shows nothing.
#pragma once

#include <chrono>

#include "core/files/download_display.h"

namespace kavrin {

class DownloadWindows : public DownloadDisplay {
public:
    explicit DownloadWindows(std::chrono::milliseconds delay = std::chrono::seconds(1));
    std::unique_ptr<DownloadView> begin(const std::string& name) override;

private:
    std::chrono::milliseconds m_delay;
};

// The program's one display of downloads.
DownloadWindows& downloadWindows();

}  // namespace kavrin
