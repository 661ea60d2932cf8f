#include "core/files/named_copy.h"

#include "core/files/durable_copy.h"
#include "core/system/atomic_file.h"
#include "core/system/unique_name.h"
#include "core/system/utf8_path.h"
#include "core/system/windows_names.h"
#include "core/text/json_text.h"
#include "core/text/result.h"

namespace kavrin {

namespace {

// A short name in the folder for a copy in progress (a long document name plus a suffix could
// exceed what the file system allows).
std::filesystem::path partialCopyName(const std::filesystem::path& folder) {
    return folder / uniqueFileName(".copy-");
}

}  // namespace

void checkDocName(const std::string& docname) {
    if (docname.empty()) {
        throw OperationError(kCopyFailed);
    }
    if (isHostileFileName(docname)) {
        throw OperationError(
            "文档名称“" + docname +
            "”不合法：文档名称不能包含路径分隔符、盘符或空字符，不能只由“.”和空格组成，"
            "也不能是设备名");
    }
}

namespace {

// Copies `path` into `folder` under a name of its own, then renames it to `target`, replacing
// what is there. Returns the error of the rename.
std::error_code copyInto(const std::filesystem::path& path, const std::filesystem::path& folder,
                         const std::filesystem::path& target, const CopyJournal* journal) {
    const std::filesystem::path partial = partialCopyName(folder);
    if (journal) {
        return journal->copy(path, partial, target);
    }
    if (copyFileDurably(path, partial)) {
        throw OperationError(kCopyFailed);
    }
    std::error_code error;
    std::filesystem::rename(partial, target, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
    }
    return error;
}

}  // namespace

std::filesystem::path copyToNamedFolder(const std::filesystem::path& path,
                                        const std::string& docname, bool replace,
                                        const CopyJournal* journal) {
    checkDocName(docname);
    std::filesystem::path folder = path;
    folder += "_folder";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw OperationError(kCannotCreateFolder);
    }
    const std::filesystem::path name = pathFromUtf8(docname);
    const std::filesystem::path target = folder / name;
    const bool exists = std::filesystem::exists(target, error);
    if (exists && !std::filesystem::is_regular_file(target, error)) {
        throw OperationError(kCopyFailed);
    }
    if (exists && !replace && (!journal || journal->isTrusted(target))) {
        return target;
    }
    if (!copyInto(path, folder, target, journal)) {
        return target;
    }
    if (!exists) {
        throw OperationError(kCopyFailed);
    }
    // The old copy is held open: the revision gets a folder of its own.
    const std::filesystem::path revision = folder / uniqueFileName("revision-");
    std::filesystem::create_directory(revision, error);
    if (error || copyInto(path, revision, revision / name, journal)) {
        throw OperationError(kCopyFailed);
    }
    return revision / name;
}

}  // namespace kavrin
