// ParamBag: a bag of named values with case-insensitive names and typed accessors.
// A missing name reads as empty text or 0; an empty name is never stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace kavrin {

// A currency value: a fixed-point number with four decimal places.
struct Currency {
    std::int64_t scaled = 0;  // value * 10000
};

struct ParamEntry {
    using Value = std::variant<std::monostate, std::nullptr_t, std::int32_t, std::int64_t, double,
                               Currency, std::string>;
    std::string PropName;  // the name as first stored
    Value PropValue;
};

class ParamBag {
public:
    ParamBag() = default;

    void sSetProp(const std::string& key, const std::string& value);
    std::string sGetProp(const std::string& key) const;

    void iSetProp(const std::string& key, std::int32_t value);
    std::int32_t iGetProp(const std::string& key) const;

    void iSetProp64(const std::string& key, std::int64_t value);
    std::int64_t iGetProp64(const std::string& key) const;

    void dSetProp(const std::string& key, double value);
    double dGetProp(const std::string& key) const;

    void bSetProp(const std::string& key, bool value);
    bool bGetProp(const std::string& key) const;

    bool ExistsProp(const std::string& name) const;
    int iGetPropCount() const { return static_cast<int>(m_arrObjProp.size()); }

    // The entries in insertion order.
    const std::vector<ParamEntry>& props() const { return m_arrObjProp; }

private:
    const ParamEntry* find(const std::string& key) const;
    void setValue(const std::string& key, ParamEntry::Value value);

    std::vector<ParamEntry> m_arrObjProp;
};

// Integer parsing of the bag: blanks first, an optional sign, then decimal digits or hexadecimal
// digits after "$", "x", "X", "0x" or "0X". Anything else, or a value that does not fit, is empty.
std::optional<std::int32_t> parseInt32(const std::string& text);
std::optional<std::int64_t> parseInt64(const std::string& text);

}  // namespace kavrin
