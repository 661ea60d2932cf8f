/*
 * Judges whether opening a document would run code, going from the cheapest evidence to the
 * dearest. The name is normalised and its extension looked up first; only if that finds nothing is
 * the start of the file read and compared with known signatures and text markers. An optional
 * TypeJudge has the last word on what is still undecided. One positive answer is enough, and the
 * later steps are then skipped.
 */
#include "core/files/executable_check.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "core/text/ascii_case.h"

namespace kavrin {

namespace {

// Types that run code when the shell "opens" them.
constexpr std::string_view kExecutableTypes[] = {
    // Windows programs, installers and system items
    "exe", "com", "scr", "pif", "cpl", "msi", "msp", "mst", "msc", "dll", "ocx", "sys", "inf",
    "reg", "application", "appref-ms", "gadget", "appx", "msix", "appxbundle", "msixbundle",
    // Windows scripts and shortcuts
    "bat", "cmd", "ps1", "psm1", "psd1", "vbs", "vbe", "js", "jse", "mjs", "cjs", "wsf", "wsh",
    "wsc", "sct", "hta", "chm", "lnk", "url", "scf", "settingcontent-ms",
    // Java, desktop launchers, Unix programs and scripts of the common interpreters
    "jar", "jnlp", "class", "desktop", "kdelnk", "sh", "bash", "zsh", "csh", "tcsh", "ksh",
    "command", "appimage", "run", "py", "pyw", "pl", "pm", "rb", "lua", "awk"};

// One code point of UTF-8 text; invalid bytes come as themselves.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
    // The cast keeps bytes from 0x80 up from turning negative where char is signed, which would
    // spoil the shifts and comparisons.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(at);
    // The leading bits give the length of the sequence: 110 means 2 bytes, 1110 means 3 and 11110
    // means 4. A stray continuation byte matches none of them and gets 0.
    std::size_t length = first < 0x80       ? 1
                         : first >> 5 == 6  ? 2
                         : first >> 4 == 14 ? 3
                         : first >> 3 == 30 ? 4
                                            : 0;
    if (length == 0 || at + length > text.size()) {
        // Bad input moves on by a single byte, so the caller's loop always ends and a valid
        // character right after it is still decoded.
        ++at;
        return first;
    }
    // The mask strips the length bits. For C3 A9 it is 0x1F, which leaves 3; the loop then adds
    // the low six bits, 3 << 6 | 0x29, and gives 0xE9.
    char32_t cp = length == 1 ? first : first & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            ++at;
            return first;
        }
        cp = (cp << 6) | (byte(at + i) & 0x3F);
    }
    at += length;
    return cp;
}

// Characters that show nothing and that the desktop does not count as part of the name.
bool isInvisible(char32_t c) {
    return c == 0x00AD || c == 0x034F || c == 0x061C || c == 0x115F || c == 0x1160 || c == 0x17B4 ||
           c == 0x17B5 || (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0x3164 ||
           (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 ||
           (c >= 0xFFF0 && c <= 0xFFFB) || (c >= 0x1BCA0 && c <= 0x1BCA3) ||
           (c >= 0x1D173 && c <= 0x1D17A) || (c >= 0xE0000 && c <= 0xE0FFF);
}

// These characters are dropped only at the end of a name, unlike the invisible ones, which go
// wherever they stand.
bool isBlankOrDot(char32_t c) {
    return c == '.' || c == ' ' || c == '\t' || c == 0x00A0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

bool startsWith(std::string_view text, std::string_view prefix) {
    // substr shortens itself to the text there is, so a text shorter than the prefix compares
    // unequal instead of failing.
    return text.substr(0, prefix.size()) == prefix;
}

// The head without a byte-order mark and leading white space.
std::string_view trimmedStart(std::string_view head) {
    if (startsWith(head, "\xEF\xBB\xBF")) {
        head.remove_prefix(3);
    }
    while (!head.empty() && (head.front() == ' ' || head.front() == '\t' || head.front() == '\r' ||
                             head.front() == '\n')) {
        head.remove_prefix(1);
    }
    return head;
}

// True when one line of the head, blanks around it ignored, is `line`.
bool hasLine(std::string_view head, std::string_view line) {
    // A hit inside a longer line does not count, so the search goes on one byte further until a
    // hit fills its line. "  [Desktop Entry]" on a line of its own matches, "see [Desktop Entry]"
    // does not.
    for (std::size_t at = head.find(line); at != std::string_view::npos;
         at = head.find(line, at + 1)) {
        std::size_t before = at;
        while (before > 0 && (head[before - 1] == ' ' || head[before - 1] == '\t')) {
            --before;
        }
        std::size_t after = at + line.size();
        while (after < head.size() && (head[after] == ' ' || head[after] == '\t')) {
            ++after;
        }
        // Either \n or \r bounds a line, which covers Unix, Windows and old Mac line ends alike.
        const bool lineStart = before == 0 || head[before - 1] == '\n' || head[before - 1] == '\r';
        const bool lineEnd = after == head.size() || head[after] == '\n' || head[after] == '\r';
        if (lineStart && lineEnd) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Works in two steps because invisible characters can sit between trailing dots: they are left out
// first, so that the dots are then seen as one run at the end. "a.exe." followed by U+200B and a
// space becomes "a.exe".
std::string normalisedDocName(const std::string& name) {
    std::string visible;
    std::vector<std::size_t> ends;  // where each kept character ends in `visible`
    std::vector<bool> blankOrDot;
    for (std::size_t at = 0; at < name.size();) {
        const std::size_t start = at;
        const char32_t c = nextCodePoint(name, at);
        if (isInvisible(c)) {
            continue;
        }
        // The original bytes are copied, not re-encoded, so invalid bytes stay in the name as they
        // were.
        visible.append(name, start, at - start);
        ends.push_back(visible.size());
        blankOrDot.push_back(isBlankOrDot(c));
    }
    std::size_t kept = ends.size();
    while (kept > 0 && blankOrDot[kept - 1]) {
        --kept;
    }
    // Cuts at a recorded character end, never inside a multi-byte character. A name of nothing but
    // dots and blanks becomes empty.
    visible.resize(kept == 0 ? 0 : ends[kept - 1]);
    return visible;
}

bool isExecutableType(const std::string& name) {
    const std::string normalised = asciiLowered(normalisedDocName(name));
    // Only the last dot counts: "report.pdf.js" is judged as "js". A name that starts with its
    // only dot, such as ".bat", has the extension "bat".
    const auto dot = normalised.rfind('.');
    if (dot == std::string::npos) {
        return false;
    }
    // Taken without the dot and already in lower case, the form in which the table lists its
    // types.
    const std::string extension = normalised.substr(dot + 1);
    return std::find(std::begin(kExecutableTypes), std::end(kExecutableTypes), extension) !=
           std::end(kExecutableTypes);
}

bool isExecutableContent(const std::string& raw) {
    const std::string_view head = raw;
    // The shortcut signature is given its length because it holds zero bytes; read as a plain
    // literal it would end at "L" and match every text starting with that letter. "\x7F" stands
    // apart from "ELF" because the E would otherwise be read as another hex digit.
    static constexpr std::string_view kMagics[] = {
        "MZ",  // Windows and DOS programs
        "\x7F"
        "ELF",  // Unix programs and libraries
        "\xFE\xED\xFA\xCE",
        "\xFE\xED\xFA\xCF",
        "\xCE\xFA\xED\xFE",
        "\xCF\xFA\xED\xFE",                            // Mach-O
        "\xCA\xFE\xBA\xBE",                            // Java classes and universal Mach-O programs
        std::string_view("L\0\0\0\x01\x14\x02\0", 8),  // Windows shortcuts
    };
    // Signatures must stand at the very first byte, while the text checks further down allow for a
    // byte-order mark and white space before them.
    for (std::string_view magic : kMagics) {
        if (startsWith(head, magic)) {
            return true;
        }
    }
    const std::string_view text = trimmedStart(head);
    if (startsWith(text, "#!")) {
        return true;
    }
    if (hasLine(head, "[Desktop Entry]") || hasLine(head, "[KDE Desktop Entry]") ||
        hasLine(head, "[InternetShortcut]")) {
        return true;
    }
    // The tag need not come first, since an XML declaration or comments may precede it. The search
    // covers the first 1024 bytes after the trimming and ignores letter case.
    return asciiLowered(std::string(text.substr(0, 1024))).find("<jnlp") != std::string::npos;
}

std::string fileHead(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string head(kExecutableHeadSize, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than the buffer makes read fail although its bytes arrived, so gcount gives
    // the true length: a file of 100 bytes yields a head of 100.
    head.resize(in ? head.size()
                   : static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    return head;
}

bool isExecutableDocument(const std::filesystem::path& file, const std::string& name,
                          const TypeJudge* judge) {
    const std::string normalised = normalisedDocName(name);
    // A name that already decides the matter saves opening the file.
    if (isExecutableType(normalised)) {
        return true;
    }
    const std::string head = fileHead(file);
    // The judge may be null and is asked only when the content check finds nothing. It gets the
    // normalised name, so both judgements rest on the same text.
    return isExecutableContent(head) || (judge && judge->isExecutable(normalised, head));
}

}  // namespace kavrin
