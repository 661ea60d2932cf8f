/*
 * Answers the system queries on POSIX through /proc, the environment and /dev/urandom. The
 * executable's path is read once and kept, and exeFolder() is cut from it.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "core/system/elf_version.h"
#include "core/system/system_info.h"

namespace kavrin {

std::string exePath() {
    // The executable does not move while it runs: asked once.
    static const std::string path = [] {
        char buffer[4096];
        // readlink writes no terminator, so the string is built from the returned length. A
        // failure gives the empty path, which exeFolder() turns into "./".
        const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        return n <= 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(n));
    }();
    return path;
}

std::string environmentText(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string exeFolder() {
    const std::string path = exePath();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string newGuidText() {
    std::uint8_t bytes[16] = {};
    std::ifstream random("/dev/urandom", std::ios::binary);
    random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    // The fixed bits replace random ones: 0xAB becomes 0x4B here, and 0xC5 in byte 8 becomes 0x85,
    // so the fourth group starts with 8, 9, A or B.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 1
    // The text takes 38 characters and a terminator.
    char text[40];
    std::snprintf(
        text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
        bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
        bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::string readFileVersion(const std::string& path) {
    return readElfFileVersion(path);
}

}  // namespace kavrin
