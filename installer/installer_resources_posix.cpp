// Resources appended to the program file (appended_resources.h).
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "core/system/atomic_file.h"
#include "core/system/system_info.h"
#include "core/system/utf8_path.h"
#include "installer/appended_resources.h"
#include "installer/install_error.h"
#include "installer/installer_resources.h"

namespace kavrin::installer {

namespace {

constexpr std::size_t kCopyBlock = 1 << 20;

// Folds only A to Z, independent of the locale, so other UTF-8 bytes must match exactly. The
// four-iterator std::equal makes names of different length unequal instead of reading past the
// shorter one.
bool sameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

// One directory record; the offset counts from the start of the program file.
struct Entry {
    std::string name;
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

// The directory at the end of `file`; empty when the file has none that is valid.
std::vector<Entry> readDirectory(const std::filesystem::path& file) {
    using appended::getNumber;
    using appended::kTrailerSize;
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) {
        return {};
    }
    const auto end = static_cast<std::uint64_t>(std::streamoff(in.tellg()));
    // Checked before the subtraction below, which would wrap around for a file shorter than the
    // trailer.
    if (end < kTrailerSize) {
        return {};
    }
    std::array<char, kTrailerSize> trailer{};
    in.seekg(static_cast<std::streamoff>(end - kTrailerSize));
    if (!in.read(trailer.data(), trailer.size()) ||
        std::memcmp(trailer.data() + 16, appended::kMagic, sizeof appended::kMagic) != 0 ||
        getNumber(trailer.data() + 12, 4) != appended::kFormatVersion) {
        return {};
    }
    // The trailer holds the directory's offset in bytes 0 to 7, the entry count in 8 to 11, the
    // format version in 12 to 15 and the magic from 16 on.
    const std::uint64_t directoryOffset = getNumber(trailer.data(), 8);
    const std::uint64_t count = getNumber(trailer.data() + 8, 4);
    const std::uint64_t directoryEnd = end - kTrailerSize;
    // Keeps the unsigned difference below from wrapping and limits the buffer to the size of the
    // file.
    if (directoryOffset > directoryEnd) {
        return {};
    }
    std::string directory(directoryEnd - directoryOffset, '\0');
    in.seekg(static_cast<std::streamoff>(directoryOffset));
    if (!in.read(directory.data(), static_cast<std::streamsize>(directory.size()))) {
        return {};
    }
    std::vector<Entry> entries;
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        // `at` never passes the directory's end, so the subtraction cannot wrap. A count larger
        // than the bytes present ends here, and one bad record discards the whole directory rather
        // than returning part of it.
        if (directory.size() - at < 2) {
            return {};
        }
        const auto nameLength = static_cast<std::size_t>(getNumber(directory.data() + at, 2));
        at += 2;
        if (directory.size() - at < nameLength + 16) {
            return {};
        }
        Entry entry;
        entry.name = directory.substr(at, nameLength);
        at += nameLength;
        entry.offset = getNumber(directory.data() + at, 8);
        entry.size = getNumber(directory.data() + at + 8, 8);
        at += 16;
        // Content must lie wholly before the directory. With the directory at 1000, offset 900 and
        // size 100 pass, while size 101 is refused. Comparing with the difference avoids the
        // overflow that offset + size could have.
        if (entry.offset > directoryOffset || entry.size > directoryOffset - entry.offset) {
            return {};
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

struct InstallerResources::Store {
    std::vector<Entry> entries;

    // The first match wins when names repeat. The pointer leads into `entries`, which stays
    // unchanged behind the pointer to const, so it is valid as long as the store lives.
    const Entry* find(const std::string& name) const {
        const auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
            return sameName(entry.name, name);
        });
        return it == entries.end() ? nullptr : &*it;
    }
};

// `file` is copied, not moved, because readDirectory needs it in the same argument list, whose
// evaluation order is unspecified.
InstallerResources::InstallerResources(std::filesystem::path file)
    : InstallerResources(file, std::make_shared<Store>(Store{readDirectory(file)})) {}

InstallerResources InstallerResources::ofRunningProgram() {
    const std::string path = exePath();
    // The /proc/self/exe link stands in when exePath gives nothing.
    return InstallerResources(path.empty() ? std::filesystem::path("/proc/self/exe")
                                           : pathFromUtf8(path));
}

bool InstallerResources::contains(const std::string& name) const {
    return m_store->find(name) != nullptr;
}

std::uint64_t InstallerResources::size(const std::string& name) const {
    const Entry* entry = m_store->find(name);
    if (!entry) {
        failMissing(name);
    }
    return entry->size;
}

std::string InstallerResources::read(const std::string& name) const {
    const Entry* entry = m_store->find(name);
    if (!entry) {
        failMissing(name);
    }
    std::ifstream in(m_file, std::ios::binary);
    std::string bytes(entry->size, '\0');
    in.seekg(static_cast<std::streamoff>(entry->offset));
    // A short read also sets the fail state, so a file that shrank since its directory was read
    // gives an error, not padded content.
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        throw InstallError("无法读取资源 " + name + "（" + pathToUtf8(m_file) + "）");
    }
    return bytes;
}

void InstallerResources::copyTo(const std::string& name,
                                const std::filesystem::path& target) const {
    const Entry* entry = m_store->find(name);
    if (!entry) {
        failMissing(name);
    }
    std::ifstream in(m_file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(entry->offset));
    if (!in) {
        throw InstallError("无法读取资源 " + name + "（" + pathToUtf8(m_file) + "）");
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw InstallError("无法写入临时文件 " + pathToUtf8(target) + "：" + std::strerror(errno));
    }
    std::string block(kCopyBlock, '\0');
    bool copied = true;
    // Copies in blocks so that a large payload never sits in memory whole: 2.5 MiB goes as 1 MiB,
    // 1 MiB and 0.5 MiB. An empty resource skips the loop and leaves an empty target.
    for (std::uint64_t left = entry->size; left > 0 && copied;) {
        const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(left, block.size()));
        copied = in.read(block.data(), n) && out.write(block.data(), n);
        left -= static_cast<std::uint64_t>(n);
    }
    // Closing flushes the last buffered bytes, so a full disk can still show up here; the stream
    // is therefore tested only afterwards.
    out.close();
    if (!copied || !out) {
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
        throw InstallError("无法写入临时文件 " + pathToUtf8(target));
    }
}

}  // namespace kavrin::installer
