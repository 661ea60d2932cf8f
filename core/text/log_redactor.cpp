/*
 * Masks secrets in log lines and cuts a byte stream into lines. The redactor prepares its patterns
 * once, in the constructor, and redact only reads them; the splitter carries an unfinished line
 * from one feed to the next.
 */
#include "core/text/log_redactor.h"

#include <algorithm>

namespace kavrin {

namespace {
constexpr const char* kMask = "***";
constexpr std::size_t kMaxPartialLine = 64 * 1024;
}  // namespace

// Works byte by byte, so "a é" becomes "a%20%C3%A9". The bytes are taken as unsigned so that the
// shift below gives an index from 0 to 15.
std::string percentEncode(const std::string& text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 0x0F];
        }
    }
    return out;
}

LogRedactor::LogRedactor(std::vector<std::string> secrets) {
    for (const auto& secret : secrets) {
        // An empty pattern would match at every position, and the loop in redact would insert
        // masks without end.
        if (secret.empty()) {
            continue;
        }
        m_patterns.push_back(secret);
        const std::string encoded = percentEncode(secret);
        if (encoded != secret) {
            m_patterns.push_back(encoded);
        }
    }
    // Longer first, so that a secret inside another is not left half-masked.
    std::sort(m_patterns.begin(), m_patterns.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string LogRedactor::redact(std::string line) const {
    for (const auto& pattern : m_patterns) {
        // The search resumes after the mask, so a secret such as "*" does not match its own
        // replacement for ever. The 3 must stay the length of kMask.
        for (auto pos = line.find(pattern); pos != std::string::npos;
             pos = line.find(pattern, pos + 3)) {
            line.replace(pos, pattern.size(), kMask);
        }
    }
    // The value of an "upass" parameter, whatever it is.
    for (auto pos = line.find("upass="); pos != std::string::npos;
         pos = line.find("upass=", pos + 1)) {
        // The 6 is the length of "upass=". The value runs to the next delimiter or the line's end:
        // "upass=abc&x=1" becomes "upass=***&x=1".
        const auto start = pos + 6;
        auto end = line.find_first_of("&# \t\r\n\"'", start);
        if (end == std::string::npos) {
            end = line.size();
        }
        line.replace(start, end - start, kMask);
    }
    return line;
}

// After "a\nb" this returns "a\n" and keeps "b"; a following "c\n" then yields "bc\n".
std::vector<std::string> LineSplitter::feed(const std::string& bytes) {
    std::vector<std::string> lines;
    m_partial += bytes;
    std::size_t start = 0;
    for (auto nl = m_partial.find('\n'); nl != std::string::npos;
         nl = m_partial.find('\n', start)) {
        lines.push_back(m_partial.substr(start, nl + 1 - start));
        start = nl + 1;
    }
    m_partial.erase(0, start);
    if (m_partial.size() > kMaxPartialLine) {
        // A line without end is cut rather than held for ever.
        lines.push_back(m_partial + "\n");
        m_partial.clear();
    }
    return lines;
}

}  // namespace kavrin
