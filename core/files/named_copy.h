// The named copy of a document: the file copied into "<file>_folder" under the document's name,
// so that the shell sees a file name with the right extension.
#pragma once

#include <filesystem>
#include <string>

#include "core/files/copy_journal.h"

namespace kavrin {

inline constexpr const char* kCannotCreateFolder = "无法创建目录";
inline constexpr const char* kCopyFailed = "文件拷贝失败";

// Throws OperationError unless `docname` is a plain file name that stays inside its folder:
// kCopyFailed when it is empty, a clear message when it holds a path separator, a drive, a
// stream name or a NUL, consists only of dots and blanks, or names a Windows device.
void checkDocName(const std::string& docname);

// Returns "<path>_folder/<docname>", copying `path` there first unless a file of that name
// exists already (an existing copy is used unchanged). The copy is a file of its own (an
// application that changes it changes nothing else) and appears under its name only when
// complete. Throws OperationError: what checkDocName throws, kCannotCreateFolder, or
// kCopyFailed.
// With `replace`, an existing copy (of an earlier revision) is replaced atomically; when a
// program holds the old copy so that it cannot be replaced, the new one goes to a folder of its
// own inside the "_folder", under the same name.
// With a `journal`, the copy opens before it has reached the disk (see CopyJournal), and an
// existing copy that an earlier run left unflushed is made anew; without one, the copy is
// flushed before it appears.
std::filesystem::path copyToNamedFolder(const std::filesystem::path& path,
                                        const std::string& docname, bool replace = false,
                                        const CopyJournal* journal = nullptr);

}  // namespace kavrin
