/*
 * Takes a downloaded package from archive to version folder. The size, hash, signature and version
 * checks run before anything is written below the versions folder. The archive is then unpacked
 * into a StagingFolder, whose contents are checked before moveTo renames it to its final name. An
 * exception before that point lets the destructor remove the unpacked files.
 */
#include "core/update/package_stage.h"

#include <random>

#include "core/system/program_version.h"
#include "core/system/utf8_path.h"
#include "core/update/package_digest.h"
#include "core/update/update_error.h"
#include "installer/install_error.h"
#include "installer/unzip_archive.h"

namespace kavrin::update {

namespace {

// Ignores letter case, because digestFile writes lower case and a manifest may use capitals.
// Comparing the lengths first keeps b[i] in range.
bool sameHex(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// A folder below `versions` that is removed unless it was put in place.
class StagingFolder {
public:
    explicit StagingFolder(const std::filesystem::path& versions) {
        std::random_device random;
        // The random numbers keep stagings apart. The prefix does not parse as a dotted version,
        // so ReleaseSwitch::removeOldVersions passes over the folder.
        m_path = versions / (".staging-" + std::to_string(random()) + std::to_string(random()));
        std::error_code error;
        std::filesystem::create_directories(m_path, error);
        if (error) {
            throw UpdateError("无法创建目录 " + pathToUtf8(m_path) + "：" + error.message());
        }
    }
    ~StagingFolder() {
        if (!m_kept) {
            // The destructor may run while another exception is in flight, so removal must not
            // throw.
            std::error_code ignored;
            std::filesystem::remove_all(m_path, ignored);
        }
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    void moveTo(const std::filesystem::path& target) {
        std::error_code error;
        // A folder cannot be renamed onto one that has contents, so an earlier copy of the version
        // goes first. The staging folder is a sibling of the target, which lets a rename do the
        // move without copying.
        std::filesystem::remove_all(target, error);
        std::filesystem::rename(m_path, target, error);
        if (error) {
            throw UpdateError("无法放置新版本 " + pathToUtf8(target) + "：" + error.message());
        }
        m_kept = true;
    }

private:
    std::filesystem::path m_path;
    bool m_kept = false;
};

}  // namespace

std::vector<std::string> defaultProgramFiles() {
#ifdef _WIN32
    return {"HXKavrin.exe"};
#else
    return {"HXKavrin"};
#endif
}

std::filesystem::path stagePackage(const StageRequest& request) {
    const UpdateManifest& manifest = request.manifest;
    const FileDigest digest = digestFile(request.package);
    if (digest.size != manifest.size) {
        throw UpdateError("更新包大小为 " + std::to_string(digest.size) + " 字节，清单为 " +
                          std::to_string(manifest.size) + " 字节");
    }
    if (!sameHex(digest.sha256, manifest.sha256)) {
        throw UpdateError("更新包的 SHA-256 与清单不符");
    }
    if (!request.keys.verifies(signedText(manifest), manifest.signature)) {
        throw UpdateError("签名无法用任何受信任的密钥验证");
    }
    // Equal versions are refused as well: with 1.4 running, a package numbered 1.4.0 is not taken.
    if (manifest.version <= request.running) {
        throw UpdateError("版本 " + manifest.version.text() + " 不高于正在运行的版本 " +
                          request.running.text());
    }

    // The error is not checked here because StagingFolder creates the missing parents too and
    // throws if it cannot.
    std::error_code error;
    std::filesystem::create_directories(request.versions, error);
    StagingFolder staging(request.versions);
    try {
        // Archive errors are turned into UpdateError, so callers have one type to catch.
        installer::extractArchive(request.package, staging.path());
    } catch (const installer::InstallError& failure) {
        throw UpdateError(failure.what());
    }
    const auto packaged = readVersionFile(staging.path());
    if (!packaged) {
        throw UpdateError("更新包中没有 VERSION 文件");
    }
    // Compared as text, not as numbers: "1.2.0" does not match a manifest that says "1.2", whose
    // text also names the target folder.
    if (*packaged != manifest.version.text()) {
        throw UpdateError("更新包的 VERSION 为 " + *packaged + "，清单为 " +
                          manifest.version.text());
    }
    for (const auto& name : request.programFiles) {
        // With the error_code form, a file that cannot be examined counts as missing and does not
        // raise a filesystem exception.
        if (!std::filesystem::is_regular_file(staging.path() / pathFromUtf8(name), error)) {
            throw UpdateError("更新包中缺少程序文件 " + name);
        }
    }
    const std::filesystem::path target = versionFolder(request.versions, manifest.version.text());
    staging.moveTo(target);
    return target;
}

}  // namespace kavrin::update
