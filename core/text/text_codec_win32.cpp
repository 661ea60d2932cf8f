// windows.h comes first: the other Windows headers rely on it.
#include <windows.h>

#include "core/text/text_codec.h"

namespace kavrin {

namespace {

// std::stoul throws on a name that does not start with a number or is out of range; both cases
// select the system's code page.
UINT codePageNumber(const std::string& name) {
    try {
        return static_cast<UINT>(std::stoul(name));
    } catch (...) {
        return CP_ACP;
    }
}

}  // namespace

std::string utf16ToUtf8(const wchar_t* text) {
    // wchar_t has 16 bits on Windows, so the cast keeps the UTF-16 units as they are. The text
    // must end in a zero unit.
    return utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(text)));
}

std::wstring utf8ToWide(const std::string& text) {
    const std::u16string u = utf8ToUtf16(text);
    return std::wstring(u.begin(), u.end());
}

std::string systemCodePage() {
    return std::to_string(GetACP());
}

AnsiCodec::AnsiCodec(std::string codePage)
    : m_codePage(codePage.empty() ? systemCodePage() : std::move(codePage)) {}

std::optional<std::string> AnsiCodec::encode(const std::string& utf8) const {
    const std::wstring wide = utf8ToWide(utf8);
    // WideCharToMultiByte fails on a length of 0, which would look like text that cannot be
    // encoded.
    if (wide.empty()) {
        return std::string();
    }
    const UINT cp = codePageNumber(m_codePage);
    // For UTF-8 the system call accepts neither the no-best-fit flag nor a used-default pointer,
    // so the program's own conversion is used.
    if (cp == CP_UTF8) {
        return utf16ToUtf8(wide.c_str());
    }
    BOOL usedDefault = FALSE;
    // The first call only measures. The flag stops Windows from substituting a similar-looking
    // character, so a missing one shows up in usedDefault and the result is refused.
    const int size =
        WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                            nullptr, 0, nullptr, &usedDefault);
    if (size <= 0 || usedDefault) {
        return std::nullopt;
    }
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        out.data(), size, nullptr, &usedDefault);
    if (usedDefault) {
        return std::nullopt;
    }
    return out;
}

std::string AnsiCodec::decode(const std::string& bytes) const {
    if (bytes.empty()) {
        return {};
    }
    const UINT cp = codePageNumber(m_codePage);
    const int size =
        MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (size <= 0) {
        return std::string(bytes.size(), '?');
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(cp, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), size);
    return utf16ToUtf8(wide.c_str());
}

}  // namespace kavrin
