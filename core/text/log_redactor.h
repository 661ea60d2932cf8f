// Keeping secrets out of log files: every line is cleaned of the secrets given (as they stand
// and percent-encoded) and of the value of any "upass" parameter.
#pragma once

#include <string>
#include <vector>

namespace kavrin {

class LogRedactor {
public:
    explicit LogRedactor(std::vector<std::string> secrets);
    std::string redact(std::string line) const;

private:
    std::vector<std::string> m_patterns;
};

// Collects a byte stream into whole lines (each with its line end).
class LineSplitter {
public:
    std::vector<std::string> feed(const std::string& bytes);

private:
    std::string m_partial;
};

std::string percentEncode(const std::string& text);

}  // namespace kavrin
