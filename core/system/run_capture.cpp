/*
 * Joins arguments into one command line, quoting those that are empty or hold blanks or quotes.
 */
#include "core/system/run_capture.h"

namespace kavrin {

std::string quoteWindowsCommandLine(const std::vector<std::string>& command) {
    std::string line;
    for (const auto& argument : command) {
        if (!line.empty()) {
            line += ' ';
        }
        if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) {
            line += argument;
            continue;
        }
        line += '"';
        // Backslashes are held back because their meaning depends on what follows: before a quote
        // they are doubled and one more escapes it, so `\"` becomes `\\\"`; before the closing
        // quote they are doubled; elsewhere they stay as they are.
        std::size_t backslashes = 0;
        for (char c : argument) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            if (c == '"') {
                line.append(backslashes * 2 + 1, '\\');
            } else {
                line.append(backslashes, '\\');
            }
            backslashes = 0;
            line += c;
        }
        line.append(backslashes * 2, '\\');
        line += '"';
    }
    return line;
}

}  // namespace kavrin
