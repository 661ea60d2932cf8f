// An opener that records what would have been handed to the desktop instead of opening it.
#pragma once

#include <filesystem>
#include <mutex>
#include <vector>

#include "core/files/shell_open.h"

namespace kavrin::test {

class RecordingOpener : public ShellOpener {
public:
    void open(const std::filesystem::path& file) override {
        std::lock_guard lock(m_mutex);
        m_opened.push_back(file);
    }
    std::vector<std::filesystem::path> opened() const {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::filesystem::path> m_opened;
};

}  // namespace kavrin::test
