/*
 * Splits a dotted version into numbers kept beside the original text; comparison uses the numbers
 * alone, so "1.02" equals "1.2" although their text() differs.
 */
#include "core/update/dotted_version.h"

#include <algorithm>

namespace kavrin::update {

namespace {

// Nine digits stay below 2^32, so std::stoul cannot overflow even where unsigned long has 32 bits.
constexpr std::size_t kMaxPartDigits = 9;
constexpr std::size_t kMaxParts = 16;

}  // namespace

std::optional<DottedVersion> DottedVersion::parse(const std::string& text) {
    DottedVersion version;
    version.m_text = text;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = text.find('.', start);
        const std::string part = text.substr(start, dot == std::string::npos ? dot : dot - start);
        // Empty text, "1..2" and "1." each produce an empty part and are refused here.
        if (part.empty() || part.size() > kMaxPartDigits ||
            !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        version.m_parts.push_back(std::stoul(part));
        if (version.m_parts.size() > kMaxParts) {
            return std::nullopt;
        }
        if (dot == std::string::npos) {
            return version;
        }
        start = dot + 1;
    }
}

std::strong_ordering DottedVersion::operator<=>(const DottedVersion& other) const {
    const std::size_t count = std::max(m_parts.size(), other.m_parts.size());
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned long mine = i < m_parts.size() ? m_parts[i] : 0;
        const unsigned long theirs = i < other.m_parts.size() ? other.m_parts[i] : 0;
        if (mine != theirs) {
            return mine <=> theirs;
        }
    }
    return std::strong_ordering::equal;
}

}  // namespace kavrin::update
