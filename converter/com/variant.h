// TVariant: owns a VARIANT.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <cstdint>
#include <string>

#include "converter/com/bstr.h"

namespace mirvox {

class TVariant {
public:
    TVariant() { VariantInit(&m_v); }
    ~TVariant() { VariantClear(&m_v); }
    TVariant(const TVariant& other) : TVariant() {
        VariantCopy(&m_v, const_cast<VARIANT*>(&other.m_v));
    }
    TVariant& operator=(const TVariant& other) {
        if (this != &other) {
            VariantCopy(&m_v, const_cast<VARIANT*>(&other.m_v));
        }
        return *this;
    }

    static TVariant fromBool(bool value) {
        TVariant result;
        V_VT(&result.m_v) = VT_BOOL;
        V_BOOL(&result.m_v) = value ? VARIANT_TRUE : VARIANT_FALSE;
        return result;
    }
    static TVariant fromInt(std::int32_t value) {
        TVariant result;
        V_VT(&result.m_v) = VT_I4;
        V_I4(&result.m_v) = value;
        return result;
    }
    static TVariant fromText(const std::wstring& value) {
        TVariant result;
        V_VT(&result.m_v) = VT_BSTR;
        V_BSTR(&result.m_v) = TBstr(value).detach();
        return result;
    }
    static TVariant fromUtf8(const std::string& value) {
        TVariant result;
        V_VT(&result.m_v) = VT_BSTR;
        V_BSTR(&result.m_v) = TBstr::fromUtf8(value).detach();
        return result;
    }

    VARIANT* get() { return &m_v; }
    const VARIANT* get() const { return &m_v; }
    VARTYPE type() const { return V_VT(&m_v); }

    // The value as another type; S_OK or the coercion's failure.
    HRESULT changeTo(VARTYPE type, TVariant& target) const {
        return VariantChangeType(&target.m_v, const_cast<VARIANT*>(&m_v), 0, type);
    }

private:
    VARIANT m_v;
};

}  // namespace mirvox
