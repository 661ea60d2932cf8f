/*
 * Maps keys to files of one folder and reports trouble by throwing OperationError. Each operation
 * checks the key, then looks for the file that already holds the item under any letter case. Reads
 * go through the cache shared by all copies of a store, so write and remove must tell it to forget
 * the key.
 */
#include "core/store/item_store.h"

#include <algorithm>
#include <array>

#include "core/store/item_file_name.h"
#include "core/store/item_text.h"
#include "core/system/atomic_file.h"
#include "core/system/system_info.h"
#include "core/system/utf8_path.h"
#include "core/system/windows_names.h"
#include "core/text/json_text.h"
#include "core/text/result.h"

namespace kavrin {

namespace {

std::string failure(const std::string& what, const std::string& key, const std::error_code& e) {
    return what + "“" + key + "”失败：" + e.message();
}

}  // namespace

// The cache is given m_folder, not the parameter, which has been moved from by then; this relies
// on m_folder being declared first.
ItemStore::ItemStore(std::filesystem::path folder, AnsiCodec codec)
    : m_folder(std::move(folder)),
      m_codec(std::move(codec)),
      m_readCache(std::make_shared<ItemReadCache>(m_folder)) {}

ItemStore ItemStore::forProgram() {
    // The program's folder and the code page stay what they were at the first call.
    static const ItemStore program(pathFromUtf8(dataFolder()) / "res" / "local");
    return program;
}

void ItemStore::checkKey(const std::string& key) {
    if (isHostileFileName(key)) {
        throw OperationError(
            "键值“" + key +
            "”不合法：键值不能包含路径分隔符、盘符或空字符，也不能是“.”、“..”或设备名");
    }
}

std::optional<std::string> ItemStore::fileOf(const std::string& key) const {
    checkKey(key);
    std::error_code error;
    auto name = itemFileName(m_folder, key, error);
    if (error) {
        throw OperationError("无法访问存储目录：" + error.message());
    }
    return name;
}

void ItemStore::write(const std::string& key, const std::string& value) const {
    if (key.empty()) {
        throw OperationError("键值不能为空！");
    }
    checkKey(key);
    std::error_code error;
    std::filesystem::create_directories(m_folder, error);
    if (error) {
        throw OperationError("无法创建存储目录：" + error.message());
    }
    // The file that already holds the item keeps its name, whatever the case of the key.
    const auto path = m_folder / pathFromUtf8(fileOf(key).value_or(key));
    error = writeFileAtomically(path, encodeItemFile(value, m_codec));
    // Forgets before the error is tested, so a failed write also drops the kept text and the next
    // read asks the file again.
    m_readCache->forget(key);
    if (error) {
        throw OperationError(failure("写入键值", key, error));
    }
}

std::optional<std::string> ItemStore::read(const std::string& key) const {
    if (key.empty()) {
        return std::nullopt;
    }
    checkKey(key);
    // Runs only when the cache holds no answer for this key; an exception passes through and
    // leaves nothing kept.
    return m_readCache->read(key, [&](std::string& fileRead) -> std::optional<std::string> {
        const auto name = fileOf(key);
        if (!name) {
            return std::nullopt;
        }
        std::error_code error;
        const auto bytes = readRegularFile(m_folder / pathFromUtf8(*name), error);
        if (error) {
            throw OperationError(failure("读取键值", key, error));
        }
        if (!bytes) {
            return std::nullopt;
        }
        // Set only once the file has been read: the cache uses this name to refuse links and files
        // with several names. For a missing item it stays empty, and the absence itself can be
        // kept.
        fileRead = *name;
        return decodeItemFile(*bytes, m_codec);
    });
}

// An empty key is simply absent, but a refused key throws.
bool ItemStore::exists(const std::string& key) const {
    return !key.empty() && fileOf(key).has_value();
}

bool ItemStore::remove(const std::string& key) const {
    const auto name = key.empty() ? std::nullopt : fileOf(key);
    if (!name) {
        throw OperationError(kItemNotSet);
    }
    std::error_code ignored;
    std::filesystem::remove(m_folder / pathFromUtf8(*name), ignored);  // a failure is no error
    // With both "Conf" and "conf" in the folder, removing "conf" leaves "Conf", and the lookup
    // below returns true. It also returns true when the removal failed.
    m_readCache->forget(key);
    // Another file whose name differs only in case may still hold the item.
    return fileOf(key).has_value();
}

}  // namespace kavrin
