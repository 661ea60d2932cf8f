#include "core/store/item_store.h"

#include <algorithm>
#include <array>

#include "core/files/utf8_path.h"
#include "core/files/windows_names.h"
#include "core/store/atomic_file.h"
#include "core/store/item_text.h"
#include "core/system/system_info.h"
#include "core/text/json_text.h"

namespace kavrin {

namespace {

std::string failure(const std::string& what, const std::string& key, const std::error_code& e) {
    return what + "“" + key + "”失败：" + e.message();
}

}  // namespace

ItemStore::ItemStore(std::filesystem::path folder, AnsiCodec codec)
    : m_folder(std::move(folder)),
      m_codec(std::move(codec)),
      m_readCache(std::make_shared<ItemReadCache>(m_folder)) {}

ItemStore ItemStore::forProgram() {
    // The program's folder and the code page stay what they were at the first call.
    static const ItemStore program(pathFromUtf8(exeFolder()) / "res" / "local");
    return program;
}

void ItemStore::checkKey(const std::string& key) {
    if (isHostileFileName(key)) {
        throw BridgeError(
            "键值“" + key +
            "”不合法：键值不能包含路径分隔符、盘符或空字符，也不能是“.”、“..”或设备名");
    }
}

std::filesystem::path ItemStore::pathOf(const std::string& key) const {
    checkKey(key);
    return m_folder / pathFromUtf8(key);
}

bool ItemStore::isItemFile(const std::filesystem::path& path) const {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error && error != std::errc::no_such_file_or_directory &&
        error != std::errc::not_a_directory) {
        throw BridgeError("无法访问存储目录：" + error.message());
    }
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

void ItemStore::write(const std::string& key, const std::string& value) const {
    if (key.empty()) {
        throw BridgeError("键值不能为空！");
    }
    const auto path = pathOf(key);
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    if (error) {
        throw BridgeError("无法创建存储目录：" + error.message());
    }
    error = writeFileAtomically(path, encodeItemFile(value, m_codec));
    m_readCache->forget(key);
    if (error) {
        throw BridgeError(failure("写入键值", key, error));
    }
}

std::optional<std::string> ItemStore::read(const std::string& key) const {
    if (key.empty()) {
        return std::nullopt;
    }
    const auto path = pathOf(key);
    return m_readCache->read(key, [&]() -> std::optional<std::string> {
        std::error_code error;
        const auto bytes = readRegularFile(path, error);
        if (error) {
            throw BridgeError(failure("读取键值", key, error));
        }
        if (!bytes) {
            return std::nullopt;
        }
        return decodeItemFile(*bytes, m_codec);
    });
}

bool ItemStore::exists(const std::string& key) const {
    return !key.empty() && isItemFile(pathOf(key));
}

bool ItemStore::remove(const std::string& key) const {
    if (key.empty() || !isItemFile(pathOf(key))) {
        throw BridgeError(kItemNotSet);
    }
    const auto path = pathOf(key);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);  // a failed removal is not an error
    m_readCache->forget(key);
    return isItemFile(path);
}

}  // namespace kavrin
