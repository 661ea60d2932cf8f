#include "installer_resources.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <system_error>

#include "atomic_file.h"
#include "install_error.h"
#include "system_info.h"

namespace kavrin::installer {

namespace {

constexpr char kMagic[8] = {'H', 'X', 'K', 'V', 'R', 'S', 'R', 'C'};
constexpr std::uint32_t kFormatVersion = 1;
constexpr std::size_t kTrailerSize = 24;
constexpr std::size_t kCopyBlock = 1 << 20;

std::string displayPath(const std::filesystem::path& path) {
    return pathToUtf8(path);
}

bool sameName(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        return lower(x) == lower(y);
    });
}

void putNumber(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

std::uint64_t getNumber(const char* in, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | static_cast<unsigned char>(in[i]);
    }
    return value;
}

// Copies `size` bytes from `in` to `out`; false when either side fails.
bool copyBytes(std::istream& in, std::ostream& out, std::uint64_t size) {
    std::string block(kCopyBlock, '\0');
    while (size > 0) {
        const auto n = static_cast<std::streamsize>(std::min<std::uint64_t>(size, block.size()));
        if (!in.read(block.data(), n) || !out.write(block.data(), n)) {
            return false;
        }
        size -= static_cast<std::uint64_t>(n);
    }
    return true;
}

std::string errorText(std::error_code error) {
    return error ? error.message() : std::string(std::strerror(errno));
}

}  // namespace

void attachResources(const std::filesystem::path& program,
                     const std::vector<ResourceSource>& resources,
                     const std::filesystem::path& output) {
    std::error_code error;
    const std::uint64_t programSize = std::filesystem::file_size(program, error);
    if (error) {
        throw InstallError("无法读取程序文件 " + displayPath(program) + "：" + error.message());
    }
    std::filesystem::path partial = output;
    partial += ".partial";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw InstallError("无法写入文件 " + displayPath(partial) + "：" + errorText({}));
    }
    const auto fail = [&](const std::string& text) {
        out.close();
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        throw InstallError(text);
    };
    const auto append = [&](const std::filesystem::path& source, std::uint64_t size) {
        std::ifstream in(source, std::ios::binary);
        if (!in || !copyBytes(in, out, size)) {
            fail("无法复制文件 " + displayPath(source) + " 到 " + displayPath(partial));
        }
    };

    append(program, programSize);
    std::string directory;
    std::uint64_t offset = programSize;
    for (const auto& resource : resources) {
        const std::uint64_t size = std::filesystem::file_size(resource.file, error);
        if (error) {
            fail("无法读取资源文件 " + displayPath(resource.file) + "：" + error.message());
        }
        if (resource.name.empty() || resource.name.size() > 0xFFFF) {
            fail("资源名称无效：" + resource.name);
        }
        append(resource.file, size);
        putNumber(directory, resource.name.size(), 2);
        directory += resource.name;
        putNumber(directory, offset, 8);
        putNumber(directory, size, 8);
        offset += size;
    }
    std::string trailer;
    putNumber(trailer, offset, 8);
    putNumber(trailer, resources.size(), 4);
    putNumber(trailer, kFormatVersion, 4);
    trailer.append(kMagic, sizeof kMagic);
    out.write(directory.data(), static_cast<std::streamsize>(directory.size()));
    out.write(trailer.data(), static_cast<std::streamsize>(trailer.size()));
    out.close();
    if (!out) {
        fail("无法写入文件 " + displayPath(partial));
    }
    std::filesystem::permissions(
        partial,
        std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
            std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
            std::filesystem::perms::others_exec,
        error);
    std::filesystem::rename(partial, output, error);
    if (error) {
        fail("无法写入文件 " + displayPath(output) + "：" + error.message());
    }
}

InstallerResources::InstallerResources(std::filesystem::path file) : m_file(std::move(file)) {
    std::ifstream in(m_file, std::ios::binary | std::ios::ate);
    if (!in) {
        return;
    }
    const auto end = static_cast<std::uint64_t>(std::streamoff(in.tellg()));
    if (end < kTrailerSize) {
        return;
    }
    std::array<char, kTrailerSize> trailer{};
    in.seekg(static_cast<std::streamoff>(end - kTrailerSize));
    if (!in.read(trailer.data(), trailer.size()) ||
        std::memcmp(trailer.data() + 16, kMagic, sizeof kMagic) != 0 ||
        getNumber(trailer.data() + 12, 4) != kFormatVersion) {
        return;
    }
    const std::uint64_t directoryOffset = getNumber(trailer.data(), 8);
    const std::uint64_t count = getNumber(trailer.data() + 8, 4);
    const std::uint64_t directoryEnd = end - kTrailerSize;
    if (directoryOffset > directoryEnd) {
        return;
    }
    std::string directory(directoryEnd - directoryOffset, '\0');
    in.seekg(static_cast<std::streamoff>(directoryOffset));
    if (!in.read(directory.data(), static_cast<std::streamsize>(directory.size()))) {
        return;
    }
    std::vector<Entry> entries;
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (directory.size() - at < 2) {
            return;
        }
        const auto nameLength = static_cast<std::size_t>(getNumber(directory.data() + at, 2));
        at += 2;
        if (directory.size() - at < nameLength + 16) {
            return;
        }
        Entry entry;
        entry.name = directory.substr(at, nameLength);
        at += nameLength;
        entry.offset = getNumber(directory.data() + at, 8);
        entry.size = getNumber(directory.data() + at + 8, 8);
        at += 16;
        if (entry.offset > directoryOffset || entry.size > directoryOffset - entry.offset) {
            return;
        }
        entries.push_back(std::move(entry));
    }
    m_entries = std::move(entries);
}

InstallerResources InstallerResources::ofRunningProgram() {
    const std::string path = exePath();
    return InstallerResources(path.empty() ? std::filesystem::path("/proc/self/exe")
                                           : pathFromUtf8(path));
}

bool InstallerResources::contains(const std::string& name) const {
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry& entry) { return sameName(entry.name, name); });
}

const InstallerResources::Entry& InstallerResources::find(const std::string& name) const {
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry& entry) { return sameName(entry.name, name); });
    if (it == m_entries.end()) {
        throw InstallError("安装程序中缺少资源 " + name + "（" + displayPath(m_file) + "）");
    }
    return *it;
}

std::uint64_t InstallerResources::size(const std::string& name) const {
    return find(name).size;
}

std::string InstallerResources::read(const std::string& name) const {
    const Entry& entry = find(name);
    std::ifstream in(m_file, std::ios::binary);
    std::string bytes(entry.size, '\0');
    in.seekg(static_cast<std::streamoff>(entry.offset));
    if (!in || !in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        throw InstallError("无法读取资源 " + name + "（" + displayPath(m_file) + "）");
    }
    return bytes;
}

void InstallerResources::copyTo(const std::string& name,
                                const std::filesystem::path& target) const {
    const Entry& entry = find(name);
    std::ifstream in(m_file, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(entry.offset));
    if (!in) {
        throw InstallError("无法读取资源 " + name + "（" + displayPath(m_file) + "）");
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw InstallError("无法写入临时文件 " + displayPath(target) + "：" + errorText({}));
    }
    const bool copied = copyBytes(in, out, entry.size);
    out.close();
    if (!copied || !out) {
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
        throw InstallError("无法写入临时文件 " + displayPath(target));
    }
}

}  // namespace kavrin::installer
