// Extracts an archive into a folder the way the installer does, with a progress callback per
// block, and prints the time it took in milliseconds.
//   installer_extract_bench <archive> <folder>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "installer/install_error.h"
#include "installer/unzip_archive.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: installer_extract_bench <archive> <folder>\n");
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[2]);
        std::uint64_t calls = 0;
        const auto start = std::chrono::steady_clock::now();
        kavrin::installer::extractArchive(
            argv[1], argv[2], [&](const kavrin::installer::UnzipProgress&) { ++calls; });
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        std::printf("%.1f ms, %llu progress calls\n", took.count(),
                    static_cast<unsigned long long>(calls));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
