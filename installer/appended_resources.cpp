/*
 * Builds one file from a program, the resource blobs, a directory of them and a fixed-size
 * trailer. Everything is streamed into a sibling ".partial" file while the directory is gathered
 * in memory, since its offsets are known only as the blobs are laid down. The finished file is
 * then renamed to the output path, so a failure before that leaves an existing output untouched.
 */
#include "installer/appended_resources.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "core/system/atomic_file.h"
#include "core/system/utf8_path.h"
#include "installer/install_error.h"

namespace kavrin::installer {

namespace {

constexpr std::size_t kCopyBlock = 1 << 20;

std::string displayPath(const std::filesystem::path& path) {
    return pathToUtf8(path);
}

// Copies exactly `size` bytes in blocks of up to 1 MiB, the last one shorter. An input that ends
// early makes the read fail and gives false; a size of 0 copies nothing and succeeds.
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

}  // namespace

void attachResources(const std::filesystem::path& program,
                     const std::vector<ResourceSource>& resources,
                     const std::filesystem::path& output) {
    using appended::putNumber;
    std::error_code error;
    const std::uint64_t programSize = std::filesystem::file_size(program, error);
    if (error) {
        throw InstallError("无法读取程序文件 " + displayPath(program) + "：" + error.message());
    }
    std::filesystem::path partial = output;
    partial += ".partial";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw InstallError("无法写入文件 " + displayPath(partial) + "：" + std::strerror(errno));
    }
    // Closes the stream before removing the file, as Windows does not delete a file held open this
    // way. A failed removal is ignored so that the caller gets the original error.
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
    // Blobs start right after the program: with 1000 program bytes and blobs of 300 and 50, the
    // offsets are 1000 and 1300, and the loop leaves 1350, where the directory begins.
    std::uint64_t offset = programSize;
    for (const auto& resource : resources) {
        const std::uint64_t size = std::filesystem::file_size(resource.file, error);
        if (error) {
            fail("无法读取资源文件 " + displayPath(resource.file) + "：" + error.message());
        }
        // The name length is stored in two bytes, so 65536 would be written as 0 and break the
        // reading of the records after it.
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
    putNumber(trailer, appended::kFormatVersion, 4);
    trailer.append(appended::kMagic, sizeof appended::kMagic);
    out.write(directory.data(), static_cast<std::streamsize>(directory.size()));
    out.write(trailer.data(), static_cast<std::streamsize>(trailer.size()));
    out.close();
    // Checked after close, because buffered bytes may fail to reach the disk only then.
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

}  // namespace kavrin::installer
