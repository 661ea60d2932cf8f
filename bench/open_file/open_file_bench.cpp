// Times one openFile of an address into an empty cache and measures how much the resident
// memory grows meanwhile. Prints "seconds=<s> rss_growth_kib=<n> errcode=<0|1>".
//
// open_file_bench <address> <cache folder>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "core/api/page_api.h"
#include "core/text/json_text.h"

namespace {

// Opening the document is not part of what is measured.
class NoOpener : public kavrin::ShellOpener {
public:
    void open(const std::filesystem::path&) override {}
};

// A "VmRSS" or "VmHWM" line of /proc/self/status, in KiB.
long statusKib(const std::string& name) {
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
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: open_file_bench <address> <cache folder>\n";
        return 2;
    }
    NoOpener opener;
    const std::filesystem::path folder = argv[2];
    const kavrin::PageApi api(
        kavrin::PageParts{kavrin::ItemStore(folder / "items"), kavrin::FileCache(folder),
                          kavrin::DeviceIdentity(std::vector<kavrin::DeviceQuery>{}), opener});
    const std::string request =
        kavrin::toJsonText(kavrin::Json{{"localfile", argv[1]}, {"docname", "document.dat"}});

    resetPeak();
    const long before = statusKib("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    const kavrin::Json reply = kavrin::parseJsonOrNull(api.openFile(request));
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const long peak = statusKib("VmHWM");

    std::printf("seconds=%.3f rss_growth_kib=%ld errcode=%d\n", elapsed.count(), peak - before,
                reply.value("errcode", 1));
    if (reply.value("errcode", 1) != 0) {
        std::cerr << reply.dump() << "\n";
        return 1;
    }
    return 0;
}
