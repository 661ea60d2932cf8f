// Whole numbers read from text as the program's parameters and records write them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kavrin {

// Blanks first, an optional sign, then decimal digits or hexadecimal digits after "$", "x", "X",
// "0x" or "0X". Anything else, or a value that does not fit, is nothing.
std::optional<std::int32_t> parseInt32(const std::string& text);
std::optional<std::int64_t> parseInt64(const std::string& text);

}  // namespace kavrin
