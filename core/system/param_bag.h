// ParamBag: named texts with case-insensitive names, read as text or as whole numbers. A missing
// name reads as empty text or 0; an empty name is never stored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kavrin {

struct ParamEntry {
    std::string name;  // the name as first stored
    std::string value;
};

class ParamBag {
public:
    // Stores `value` under `name`, replacing the value of a name that differs only in case.
    void set(const std::string& name, const std::string& value);

    std::string text(const std::string& name) const;
    // The value read by parseInt32 / parseInt64; 0 when it is not such a number.
    std::int32_t int32(const std::string& name) const;
    std::int64_t int64(const std::string& name) const;

    bool contains(const std::string& name) const;
    std::size_t size() const { return m_entries.size(); }

    // The entries in insertion order.
    const std::vector<ParamEntry>& entries() const { return m_entries; }

private:
    const ParamEntry* find(const std::string& name) const;

    std::vector<ParamEntry> m_entries;
};

}  // namespace kavrin
