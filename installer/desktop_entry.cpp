/*
 * Builds the text of a .desktop launcher, putting each inserted value through string escaping and
 * the program path through the Exec quoting before that.
 */
#include "core/system/atomic_file.h"
#include "core/system/utf8_path.h"
#include "installer/shortcuts.h"

namespace kavrin::installer {

// Works in one pass over the input, so the backslashes it adds are not escaped again. Bytes of
// UTF-8 sequences beyond ASCII match no case and pass through.
std::string desktopStringValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string desktopExecArgument(const std::string& argument) {
    // The quoting rule first: inside double quotes, '"', '`', '$' and '\' take a backslash;
    // a literal '%' is written "%%". The string value escape comes on top of that.
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        }
        if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    quoted += '"';
    // The path /opt/a$b is quoted to "/opt/a\$b" and leaves here as "/opt/a\\$b"; one backslash in
    // the argument ends up as four.
    return desktopStringValue(quoted);
}

std::string desktopEntryText(const std::filesystem::path& program,
                             const std::filesystem::path& workingFolder) {
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Version=1.0\n";
    text += "Name=" + desktopStringValue(kShortcutName) + "\n";
    text += "Exec=" + desktopExecArgument(pathToUtf8(program)) + "\n";
    // Path takes no quotes: they would become part of the folder name.
    text += "Path=" + desktopStringValue(pathToUtf8(workingFolder)) + "\n";
    text += "Terminal=false\n";
    return text;
}

}  // namespace kavrin::installer
