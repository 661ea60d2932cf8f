// Trimming text of blanks and control characters (codes 32 and below) at both ends.
#pragma once

#include <string>

namespace kavrin {

inline std::string trimControl(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) {
        ++begin;
    }
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) {
        --end;
    }
    return text.substr(begin, end - begin);
}

}  // namespace kavrin
