// File systems that tell letter case apart: the exact name is tried first, then the folder is
// read for a name that differs only in case.
#include <locale.h>
#include <sys/stat.h>
#include <wctype.h>

#include <cerrno>

#include "core/store/item_file_name.h"
#include "core/system/utf8_path.h"
#include "core/text/ascii_case.h"
#include "core/text/code_points.h"

namespace kavrin {

namespace {

bool holdsItem(const std::filesystem::path& path, std::error_code& error) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) {
            error = {errno, std::generic_category()};
        }
        return false;
    }
    return !S_ISDIR(info.st_mode);
}

// The system's upper case of every letter, as Windows' table has it, independent of the
// process's own locale; nothing when the system has no UTF-8 locale (then ASCII letters only).
locale_t unicodeCase() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    return locale;
}

// One character of UTF-8 text: its code point and length, or nothing for a byte that does not
// begin a well-formed character.
struct Decoded {
    char32_t code = 0;
    std::size_t length = 0;
};

Decoded decodeOne(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    const unsigned char first = byte(0);
    std::size_t length = 0;
    char32_t code = 0;
    if (first >= 0xC2 && first <= 0xDF) {
        length = 2, code = first & 0x1F;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3, code = first & 0x0F;
    } else {
        return {};  // ASCII, four-byte characters (no letter case on Windows) or a stray byte
    }
    if (at + length > text.size()) {
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return {};
        }
        code = (code << 6) | (byte(i) & 0x3F);
    }
    if ((length == 3 && code < 0x800) || (code >= 0xD800 && code <= 0xDFFF)) {
        return {};
    }
    return {code, length};
}

}  // namespace

std::string foldedItemName(std::string_view name) {
    std::string folded;
    folded.reserve(name.size());
    const locale_t locale = unicodeCase();
    for (std::size_t at = 0; at < name.size();) {
        const Decoded one = locale ? decodeOne(name, at) : Decoded{};
        if (one.length == 0) {
            folded += asciiUpper(name[at]);
            ++at;
            continue;
        }
        const auto upper = static_cast<char32_t>(towupper_l(static_cast<wint_t>(one.code), locale));
        // Windows keeps a character whose upper case lies outside its sixteen-bit table.
        appendUtf8(folded, upper < 0x10000 && upper != 0 ? upper : one.code);
        at += one.length;
    }
    return folded;
}

std::optional<std::string> itemFileName(const std::filesystem::path& folder, const std::string& key,
                                        std::error_code& error) {
    error.clear();
    if (holdsItem(folder / pathFromUtf8(key), error)) {
        return key;
    }
    if (error) {
        return std::nullopt;
    }
    std::filesystem::directory_iterator entries(folder, error);
    if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory) {
        error.clear();
    }
    if (error) {
        return std::nullopt;
    }
    const std::string wanted = foldedItemName(key);
    std::optional<std::string> found;
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        std::string name = pathToUtf8(entries->path().filename());
        std::error_code ignored;  // an entry gone meanwhile, or one that cannot be examined
        if ((!found || name < *found) && foldedItemName(name) == wanted &&
            holdsItem(entries->path(), ignored)) {
            found = std::move(name);
        }
    }
    if (error) {
        return std::nullopt;
    }
    return found;
}

}  // namespace kavrin
