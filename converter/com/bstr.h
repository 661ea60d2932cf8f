// Bstr: owns a BSTR; conversions between BSTR and the program's UTF-8 text.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <string>
#include <utility>

namespace mirvox {

class Bstr {
public:
    Bstr() = default;
    explicit Bstr(const std::wstring& text)
        : m_b(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    static Bstr fromUtf8(const std::string& text);
    static Bstr adopt(BSTR text) {
        Bstr result;
        result.m_b = text;
        return result;
    }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& other) noexcept : m_b(std::exchange(other.m_b, nullptr)) {}
    Bstr& operator=(Bstr&& other) noexcept {
        std::swap(m_b, other.m_b);
        return *this;
    }
    ~Bstr() { SysFreeString(m_b); }

    BSTR get() const { return m_b; }
    BSTR* put() {
        SysFreeString(std::exchange(m_b, nullptr));
        return &m_b;
    }
    BSTR detach() { return std::exchange(m_b, nullptr); }

    std::wstring wide() const { return wideOf(m_b); }
    std::string utf8() const { return utf8Of(m_b); }

    // A BSTR argument as text; a null BSTR is the empty text.
    static std::wstring wideOf(BSTR text) {
        return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
    }
    static std::string utf8Of(BSTR text);

private:
    BSTR m_b = nullptr;
};

}  // namespace mirvox
