// TBstr: owns a BSTR; conversions between BSTR and the program's UTF-8 text.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <string>
#include <utility>

namespace mirvox {

class TBstr {
public:
    TBstr() = default;
    explicit TBstr(const std::wstring& text)
        : m_b(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    static TBstr fromUtf8(const std::string& text);
    static TBstr adopt(BSTR text) {
        TBstr result;
        result.m_b = text;
        return result;
    }
    TBstr(const TBstr&) = delete;
    TBstr& operator=(const TBstr&) = delete;
    TBstr(TBstr&& other) noexcept : m_b(std::exchange(other.m_b, nullptr)) {}
    TBstr& operator=(TBstr&& other) noexcept {
        std::swap(m_b, other.m_b);
        return *this;
    }
    ~TBstr() { SysFreeString(m_b); }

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
