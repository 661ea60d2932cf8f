// Variant: owns a VARIANT.
#pragma once

#include <windows.h>

#include <oleauto.h>

#include <cstdint>
#include <string>

#include "converter/com/bstr.h"

namespace mirvox {

// Keeps its VARIANT initialised from construction on and clears it at destruction, which frees
// text held inside. The from functions build a value, and get lends it to calls. Copies hold their
// own text, and changeTo writes the converted value to another Variant.
class Variant {
public:
    Variant() { VariantInit(&m_v); }
    ~Variant() { VariantClear(&m_v); }
    // VariantCopy clears its destination first, so m_v must already be a valid, empty VARIANT.
    Variant(const Variant& other) : Variant() {
        VariantCopy(&m_v, const_cast<VARIANT*>(&other.m_v));
    }
    Variant& operator=(const Variant& other) {
        if (this != &other) {
            VariantCopy(&m_v, const_cast<VARIANT*>(&other.m_v));
        }
        return *this;
    }

    static Variant fromBool(bool value) {
        Variant result;
        V_VT(&result.m_v) = VT_BOOL;
        // VARIANT_TRUE is -1, not 1, so a C++ bool cannot be stored as it is.
        V_BOOL(&result.m_v) = value ? VARIANT_TRUE : VARIANT_FALSE;
        return result;
    }
    static Variant fromInt(std::int32_t value) {
        Variant result;
        V_VT(&result.m_v) = VT_I4;
        V_I4(&result.m_v) = value;
        return result;
    }
    static Variant fromText(const std::wstring& value) {
        Variant result;
        V_VT(&result.m_v) = VT_BSTR;
        // detach hands the string over to the VARIANT; a Bstr that kept it would free it a second
        // time.
        V_BSTR(&result.m_v) = Bstr(value).detach();
        return result;
    }
    static Variant fromUtf8(const std::string& value) {
        Variant result;
        V_VT(&result.m_v) = VT_BSTR;
        V_BSTR(&result.m_v) = Bstr::fromUtf8(value).detach();
        return result;
    }

    VARIANT* get() { return &m_v; }
    const VARIANT* get() const { return &m_v; }
    VARTYPE type() const { return V_VT(&m_v); }

    // The value as another type; S_OK or the coercion's failure.
    HRESULT changeTo(VARTYPE type, Variant& target) const {
        return VariantChangeType(&target.m_v, const_cast<VARIANT*>(&m_v), 0, type);
    }

private:
    VARIANT m_v;
};

}  // namespace mirvox
