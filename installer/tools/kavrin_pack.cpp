// Build tool of the installer:
//   kavrin_pack payload <archive> <entry>=<source>...
//       packs files (and, for a source folder, its whole tree below <entry>) into a zip archive
//       with deflate-compressed files, explicit folder entries, time stamps and Unix modes;
//   kavrin_pack attach <program> <output> <NAME>=<file>...
//       writes the program with the named files appended as its resources.
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/system/atomic_file.h"
#include "installer/appended_resources.h"
#include "installer/entry_name.h"
#include "installer/install_error.h"
#include "installer/installer_resources.h"

namespace fs = std::filesystem;
using kavrin::installer::InstallError;

namespace {

// One argument taken apart: the entry or resource name on the left, the file on the right.
// splitMapping lets neither be empty.
struct Mapping {
    std::string left;
    std::string right;
};

// Splits at the first '=', so the file may contain more of them: "a=b=c" gives "a" and "b=c". "x",
// "=x" and "x=" are refused.
Mapping splitMapping(const std::string& argument) {
    const auto eq = argument.find('=');
    if (eq == std::string::npos || eq == 0 || eq + 1 == argument.size()) {
        throw InstallError("参数应为 名称=文件：" + argument);
    }
    return {argument.substr(0, eq), argument.substr(eq + 1)};
}

struct FileInfo {
    time_t modified = 0;
    mode_t mode = 0;
};

// stat follows symbolic links, so a link is described by the time and mode of its target.
FileInfo infoOf(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        throw InstallError("无法读取文件 " + path.string());
    }
    return {st.st_mtime, st.st_mode};
}

// The archive being written; discarded unless it was closed successfully.
class ZipWriter {
public:
    explicit ZipWriter(const fs::path& file) {
        int code = 0;
        // ZIP_TRUNCATE drops what the file held, so a partial archive from a failed run is not
        // continued.
        m_zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!m_zip) {
            throw InstallError("无法创建压缩包 " + file.string());
        }
    }
    ~ZipWriter() {
        // The handle is still set only if close was not reached or failed.
        if (m_zip) {
            zip_discard(m_zip);
        }
    }
    // A copy would hold the same handle and release it a second time.
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Only the time is taken from info. Folders always get mode 0755, whatever the source folder
    // has.
    void addFolder(const std::string& name, const FileInfo& info) {
        const zip_int64_t index = zip_dir_add(m_zip, name.c_str(), ZIP_FL_ENC_UTF_8);
        check(index >= 0, name);
        describe(index, name, info, S_IFDIR | 0755);
    }

    void addFile(const std::string& name, const fs::path& source) {
        const FileInfo info = infoOf(source);
        // Offset 0 and length -1 mean the whole file. libzip reads it only in zip_close, so the
        // source must stay in place until then.
        zip_source_t* data = zip_source_file(m_zip, source.c_str(), 0, -1);
        check(data != nullptr, name);
        const zip_int64_t index =
            zip_file_add(m_zip, name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            // The archive takes over the source only when adding succeeds, so on failure it is
            // released here, before check throws.
            zip_source_free(data);
            check(false, name);
        }
        // The last argument 0 selects the default compression level.
        check(zip_set_file_compression(m_zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                       0) == 0,
              name);
        // Keeps the permission bits, so an executable is still one after unpacking.
        describe(index, name, info, S_IFREG | (info.mode & 07777));
    }

    void close() {
        // On failure zip_close leaves the archive open. check then throws before the handle is
        // cleared, and the destructor discards it.
        check(zip_close(m_zip) == 0, "");
        m_zip = nullptr;
    }

private:
    void describe(zip_int64_t index, const std::string& name, const FileInfo& info, unsigned mode) {
        const auto i = static_cast<zip_uint64_t>(index);
        check(zip_file_set_mtime(m_zip, i, info.modified, 0) == 0, name);
        // The Unix mode goes into the upper 16 bits of the attributes: a plain file with mode 0644
        // is 0x81A4, stored as 0x81A40000.
        check(zip_file_set_external_attributes(m_zip, i, 0, ZIP_OPSYS_UNIX,
                                               static_cast<zip_uint32_t>(mode) << 16) == 0,
              name);
    }
    // The error text comes from the open archive, so this must not be called after a successful
    // close.
    void check(bool ok, const std::string& name) {
        if (!ok) {
            throw InstallError("压缩失败 " + name + "：" + zip_strerror(m_zip));
        }
    }

    zip_t* m_zip = nullptr;
};

// Every folder above an entry path, outermost first ("a/b/c" gives "a", "a/b").
std::vector<std::string> parentsOf(const std::string& path) {
    std::vector<std::string> parents;
    // A path without a slash has no parents and gives an empty list.
    for (auto slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        parents.push_back(path.substr(0, slash));
    }
    return parents;
}

// Gathers all entries first and writes them afterwards. The maps sort the entries and hold each
// name once, so the order in the archive does not depend on how the disk lists a folder, and a
// later mapping replaces an earlier file of the same name.
void packPayload(const fs::path& archive, const std::vector<std::string>& arguments) {
    // Entry path -> source; a folder maps to an empty source.
    std::map<std::string, fs::path> files;
    // The path kept for a folder is what infoOf reads its time from.
    std::map<std::string, fs::path> folders;
    const auto addFolder = [&](const std::string& entry, const fs::path& source) {
        for (const auto& parent : parentsOf(entry)) {
            // emplace keeps a source that is already known, while the folder itself is assigned
            // below. After "res/local=/x", "res" borrows /x; a later folder mapping "res=/y" gives
            // it /y.
            folders.emplace(parent, source);
        }
        folders[entry] = source;
    };
    for (const auto& argument : arguments) {
        const Mapping mapping = splitMapping(argument);
        const std::string entry = kavrin::installer::safeEntryPath(mapping.left);
        const fs::path source = mapping.right;
        if (fs::is_directory(source)) {
            // With an empty entry the contents of the folder go to the top of the archive, and the
            // folder gets no entry of its own.
            if (!entry.empty()) {
                addFolder(entry, source);
            }
            for (const auto& item : fs::recursive_directory_iterator(source)) {
                const std::string relative = fs::relative(item.path(), source).generic_string();
                // For "res=/src", the file /src/a/b.txt has the relative path "a/b.txt" and the
                // name "res/a/b.txt".
                const std::string name = entry.empty() ? relative : entry + "/" + relative;
                if (item.is_directory()) {
                    addFolder(name, item.path());
                } else {
                    files[name] = item.path();
                }
            }
        } else if (!entry.empty()) {
            for (const auto& parent : parentsOf(entry)) {
                folders.emplace(parent, source.parent_path());
            }
            files[entry] = source;
        }
    }

    fs::path partial = archive;
    // += appends to the file name, where / would add a folder level: "x.zip" becomes
    // "x.zip.partial".
    partial += ".partial";
    ZipWriter writer(partial);
    // Folders first (a folder sorts before its contents), then the files.
    for (const auto& [name, source] : folders) {
        writer.addFolder(name, infoOf(source));
    }
    for (const auto& [name, source] : files) {
        writer.addFile(name, source);
    }
    // libzip writes the archive only now, so the rename has to come after it. If anything fails
    // before that, an existing archive keeps its content.
    writer.close();
    fs::rename(partial, archive);
}

// Passes the resources on in the order of the arguments. An empty list is possible.
void attach(const fs::path& program, const fs::path& output,
            const std::vector<std::string>& arguments) {
    std::vector<kavrin::installer::ResourceSource> resources;
    for (const auto& argument : arguments) {
        const Mapping mapping = splitMapping(argument);
        resources.push_back({mapping.left, mapping.right});
    }
    kavrin::installer::attachResources(program, resources, output);
}

int usage() {
    std::fprintf(stderr,
                 "usage: kavrin_pack payload <archive> <entry>=<source>...\n"
                 "       kavrin_pack attach <program> <output> <NAME>=<file>...\n");
    // 2 stands for a wrong call, 1 for a failed run.
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // The program's own name is left out, so args[0] is the command.
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        // Three arguments here mean at least one mapping, whereas for attach they are the command,
        // the program and the output.
        if (args.size() >= 3 && args[0] == "payload") {
            packPayload(args[1], {args.begin() + 2, args.end()});
            return 0;
        }
        if (args.size() >= 3 && args[0] == "attach") {
            attach(args[1], args[2], {args.begin() + 3, args.end()});
            return 0;
        }
        return usage();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kavrin_pack: %s\n", error.what());
        return 1;
    }
}
