// Named copies whose content may not have reached the disk yet. A copy is written without
// waiting for the disk and flushed afterwards on a thread of its own, so that the document opens
// at once. Before the copy appears under its name a marker (named by the digest of the copy's
// path) is made durable in the journal's folder; it goes once the copy has been flushed. After a
// power cut a copy whose marker is still there is not trusted and is made anew, so a torn copy
// is never used again.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace kavrin {

class CopyJournal {
public:
    explicit CopyJournal(std::filesystem::path folder);

    const std::filesystem::path& folder() const { return m_folder; }

    // False when a copy at `copy` was left unflushed by an earlier run of the program.
    bool isTrusted(const std::filesystem::path& copy) const;

    // Copies `from` to the new file `partial` and renames it to `target` (replacing what is
    // there), with the marker made durable first; the flush follows on a thread of its own.
    // Returns the error of the copy or the rename; `partial` is gone after a failure.
    std::error_code copy(const std::filesystem::path& from, const std::filesystem::path& partial,
                         const std::filesystem::path& target) const;

    // Waits until every flush this process started has ended (for tests and benchmarks).
    static void waitForFlushes();

    // Where the marker of a copy at `copy` is kept.
    std::filesystem::path markerOf(const std::filesystem::path& copy) const;

private:
    std::filesystem::path m_folder;
};

}  // namespace kavrin
