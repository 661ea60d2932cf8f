// What both openFile benchmarks measure: one openFile of an address into an empty cache (time
// and growth of the resident memory), or, with a count, that many further openFiles of an
// address already cached (the median time of one). Prints one line of figures.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/api/page_api.h"
#include "core/files/copy_journal.h"
#include "core/text/json_text.h"

namespace kavrin::bench {

// Opening the document is not part of what is measured.
class NoOpener : public ShellOpener {
public:
    void open(const std::filesystem::path&) override {}
};

// A "VmRSS" or "VmHWM" line of /proc/self/status, in KiB.
inline long statusKib(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name + ":", 0) == 0) {
            return std::stol(line.substr(name.size() + 1));
        }
    }
    return -1;
}

// Starts a new peak: VmHWM falls back to the current resident size.
inline void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

using Seconds = std::chrono::duration<double>;

// Returns the exit code: 0 when every openFile answered "errcode" 0.
inline int measureOpenFile(const std::string& address, const std::filesystem::path& folder,
                           int again, DownloadDisplay* display) {
    NoOpener opener;
    PageParts parts{ItemStore(folder / "items"), FileCache(folder / "files"),
                    DeviceIdentity(std::vector<DeviceQuery>{}), opener};
    parts.display = display;
    const PageApi api(std::move(parts));
    const std::string request =
        toJsonText(Json{{"localfile", address}, {"docname", "document.dat"}});
    const auto openOnce = [&](Seconds& took) {
        const auto start = std::chrono::steady_clock::now();
        const Json reply = parseJsonOrNull(api.openFile(request));
        took = std::chrono::steady_clock::now() - start;
        if (reply.value("errcode", 1) != 0) {
            std::cerr << reply.dump() << "\n";
            return false;
        }
        return true;
    };

    Seconds first{};
    resetPeak();
    const long before = statusKib("VmRSS");
    if (!openOnce(first)) {
        return 1;
    }
    const long peak = statusKib("VmHWM");
    const auto flushStart = std::chrono::steady_clock::now();
    CopyJournal::waitForFlushes();
    const Seconds flushed = std::chrono::steady_clock::now() - flushStart;
    if (again <= 0) {
        std::printf("seconds=%.3f rss_growth_kib=%ld copy_flushed_after=%.3f\n", first.count(),
                    peak - before, flushed.count());
        return 0;
    }
    std::vector<double> times;
    for (int i = 0; i < again; ++i) {
        Seconds took{};
        if (!openOnce(took)) {
            return 1;
        }
        times.push_back(took.count());
    }
    std::sort(times.begin(), times.end());
    std::printf("again_median_seconds=%.6f\n", times[times.size() / 2]);
    return 0;
}

}  // namespace kavrin::bench
