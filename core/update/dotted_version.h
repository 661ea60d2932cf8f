// Versions written as dotted numbers ("1.4.0.12"), as the manifest and the VERSION file have
// them.
#pragma once

#include <compare>
#include <optional>
#include <string>
#include <vector>

namespace kavrin::update {

class DottedVersion {
public:
    // The version a text names: one or more parts of decimal digits (at most 9 each) separated
    // by single dots, nothing else; nothing for any other text.
    static std::optional<DottedVersion> parse(const std::string& text);

    const std::string& text() const { return m_text; }

    // Numeric comparison part by part; missing parts count as 0, so 1.2 equals 1.2.0.
    std::strong_ordering operator<=>(const DottedVersion& other) const;
    bool operator==(const DottedVersion& other) const {
        return (*this <=> other) == std::strong_ordering::equal;
    }

private:
    std::string m_text;
    std::vector<unsigned long> m_parts;
};

}  // namespace kavrin::update
