// Text conversions: UTF-8 (the program's in-memory form) to and from UTF-16 and the system's
// ANSI code page (the charset of the user's locale on POSIX systems, CP_ACP on Windows).
#pragma once

#include <optional>
#include <string>

namespace kavrin {

// Invalid sequences become U+FFFD.
std::u16string utf8ToUtf16(const std::string& text);
std::string utf16ToUtf8(const std::u16string& text);
#ifdef _WIN32
std::string utf16ToUtf8(const wchar_t* text);
std::wstring utf8ToWide(const std::string& text);
#endif

// Converts between UTF-8 and one code page. A code page is named as the platform knows it:
// an iconv charset name on POSIX systems, a number ("936", "1252") on Windows; the empty name
// is the system's ANSI code page.
class AnsiCodec {
public:
    explicit AnsiCodec(std::string codePage = {});

    // The code page actually used (never empty).
    const std::string& codePage() const { return m_codePage; }

    // The text in the code page, or nothing when a character has no representation there.
    std::optional<std::string> encode(const std::string& utf8) const;
    // Bytes in the code page to UTF-8; bytes without a meaning become "?".
    std::string decode(const std::string& bytes) const;

private:
    std::string m_codePage;
};

// The name of the system's ANSI code page.
std::string systemCodePage();

}  // namespace kavrin
