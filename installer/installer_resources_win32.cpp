// Resources of type RCDATA in the program file, compiled in by windres.
// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/system/atomic_file.h"
#include "core/system/system_info.h"
#include "core/system/utf8_path.h"
#include "core/text/text_codec.h"
#include "installer/install_error.h"
#include "installer/installer_resources.h"
#include "installer/win32_handles.h"

namespace kavrin::installer {

// `module` is what lookups use. It equals `loaded` for a file opened by path, while for the
// running program `loaded` stays empty.
struct InstallerResources::Store {
    ModuleHandle loaded;       // a program file loaded for its resources
    HMODULE module = nullptr;  // the module whose resources are read

    // The bytes of the resource; nothing when it is missing. Resource names match regardless of
    // case.
    std::optional<std::string_view> find(const std::string& name) const {
        // FindResourceW takes a null module to mean the running program, so without this test a
        // file that failed to load would appear to carry the installer's own resources.
        if (!module) {
            return std::nullopt;
        }
        const std::wstring wide = utf8ToWide(name);
        HRSRC info = FindResourceW(module, wide.c_str(), MAKEINTRESOURCEW(10));  // RT_RCDATA
        if (!info) {
            return std::nullopt;
        }
        HGLOBAL data = LoadResource(module, info);
        const void* bytes = data ? LockResource(data) : nullptr;
        if (!bytes) {
            return std::nullopt;
        }
        // The view points into the mapped module without copying, so it is valid only while that
        // module stays loaded.
        return std::string_view(static_cast<const char*>(bytes), SizeofResource(module, info));
    }
};

InstallerResources::InstallerResources(std::filesystem::path file)
    : InstallerResources(file, [&file] {
          auto store = std::make_shared<Store>();
          // Loading as a data file maps the program without running its code or resolving its
          // imports. On failure the handle is null, and every lookup then reports the resource as
          // missing.
          store->loaded.reset(LoadLibraryExW(
              file.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
          store->module = store->loaded.get();
          return store;
      }()) {}

InstallerResources InstallerResources::ofRunningProgram() {
    auto store = std::make_shared<Store>();
    // GetModuleHandleW does not raise the module's reference count, so this handle must not be
    // released and does not go into `loaded`.
    store->module = GetModuleHandleW(nullptr);
    return InstallerResources(pathFromUtf8(exePath()), std::move(store));
}

bool InstallerResources::contains(const std::string& name) const {
    return m_store->find(name).has_value();
}

std::uint64_t InstallerResources::size(const std::string& name) const {
    const auto bytes = m_store->find(name);
    if (!bytes) {
        failMissing(name);
    }
    return bytes->size();
}

std::string InstallerResources::read(const std::string& name) const {
    const auto bytes = m_store->find(name);
    if (!bytes) {
        failMissing(name);
    }
    // Copies the bytes, so the result no longer depends on the module.
    return std::string(*bytes);
}

void InstallerResources::copyTo(const std::string& name,
                                const std::filesystem::path& target) const {
    const auto bytes = m_store->find(name);
    if (!bytes) {
        failMissing(name);
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        throw InstallError("无法写入临时文件 " + pathToUtf8(target) + "：" + std::strerror(errno));
    }
    out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
    // Closing before the test brings out write errors that buffering held back; the incomplete
    // file is then removed, so no caller finds a truncated archive.
    out.close();
    if (!out) {
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
        throw InstallError("无法写入临时文件 " + pathToUtf8(target));
    }
}

}  // namespace kavrin::installer
