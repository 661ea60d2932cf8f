// Letter case of the ASCII letters only: every other byte, UTF-8 sequences among them, stays as
// it is.
#pragma once

#include <string>
#include <string_view>

namespace kavrin {

// Compares against fixed ranges and not the locale, so the result is the same on every system.
constexpr char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char asciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string asciiLowered(std::string text) {
    for (char& c : text) {
        c = asciiLower(c);
    }
    return text;
}

inline std::string asciiUppered(std::string text) {
    for (char& c : text) {
        c = asciiUpper(c);
    }
    return text;
}

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    // Equal lengths are required first, which also keeps b[i] within range in the loop.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// The size test comes first, so substr yields exactly as many characters as the prefix has.
// "Content-Type" starts with "content-"; an empty prefix matches every text.
inline bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           equalsIgnoringAsciiCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace kavrin
